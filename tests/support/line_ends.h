// Line ends as the programs write text, for the tests that expect it.
#pragma once

#include <string>

// Each line feed as carriage return and line feed: for generated text too long to spell out.
std::string with_crlf(const std::string& text);
