// The output streams: every byte arrives once and in order, each line feed as carriage return
// and line feed, however the text falls across the buffer's end.
#include <algorithm>
#include <string>

#include "byte_runs.h"
#include "host_fixture.h"
#include "line_ends.h"
#include "text_stream.h"

namespace {

// Lines whose feeds land on every position of a small buffer, and its edges.
const char* const texts[] = {
    "",
    "\n",
    "\n\n\n\n\n\n\n\n\n",
    "abc\n",
    "abcd\n",
    "abcde\nfg\nh\n\n",
    "line one\nline two\r\nline three",
    "no line feed at all, longer than the buffer",
};

DOS_DATA dos_buffer<4> small_buffer;

class text_streams : public host_dos_test {
  protected:
    // The file's bytes after the text went through a stream of 4 bytes, in pieces of `piece`.
    std::string written(const std::string& text, bool translate, size_t piece) {
        dos_result made = dos_create(dos_name("OUT.TXT"), 0);
        EXPECT_TRUE(made.ok());
        text_stream out = make_text_stream(made.value, small_buffer, translate);
        for (size_t at = 0; at < text.size(); at += piece)
            put_bytes(out, text.data() + at, std::min(piece, text.size() - at));
        EXPECT_EQ(close_stream(out), dos_ok);
        return host_bytes(host("C/OUT.TXT"));
    }
};

TEST_F(text_streams, write_every_byte_once_with_line_feeds_as_carriage_return_and_line_feed) {
    for (std::string text : texts)
        for (size_t piece : {size_t{1}, size_t{3}, size_t{64}}) {
            SCOPED_TRACE("text \"" + text + "\", pieces of " + std::to_string(piece));
            EXPECT_EQ(written(text, true, piece), with_crlf(text));
            EXPECT_EQ(written(text, false, piece), text);
        }
}

TEST(find_byte, finds_the_first_of_the_byte_at_every_offset_or_gives_the_count) {
    for (size_t length = 0; length <= 20; ++length)
        for (size_t first = 0; first <= length; ++first) {
            std::string bytes(length, '\x80');
            for (size_t i = first; i < length; i += 5)
                bytes[i] = '\n';
            EXPECT_EQ(find_byte(bytes.data(), length, '\n'), first) << length << " " << first;
            EXPECT_EQ(find_byte(bytes.data(), first, '\n'), first) << "stops at the count";
            std::string zeros(length, '\0');
            EXPECT_EQ(find_byte(zeros.data(), length, '\x01'), length);
        }
}

} // namespace
