// salvage run as a user runs it: temp files left by the editor on the drives, lost files named
// on the command line or a temp file on standard input, and every byte that comes out.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <string>

#include "drives.h"
#include "expect.h"
#include "line_ends.h"
#include "salvage_question.h"
#include "tables.h"
#include "temp_file_builder.h"

// Rows name only the fields they set; every other field keeps its default.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace {

// The text is a value for folder_only, where a row gives its reason for running on folder drives
// and not on an image. It goes with the rows that make symbolic or hard links, or that put two
// drive letters on one tree of host folders.
const std::string links_are_host_folders = "links and shared folders are a host folder's";

// Noon UTC of a day, as a file time relative to the base time: far from midnight in any
// time zone, so the day is the same in the DOS stamp.
int64_t noon_of(int year, unsigned month, unsigned day) {
    using namespace std::chrono;
    // The sum is in whole seconds since 1970 and wider than 32 bits, which dates after January
    // 2038 need: noon of 20 January 2038 is 2147601600, above 2147483647, the largest signed
    // 32-bit number.
    sys_seconds noon = sys_days{std::chrono::year{year} / month / day} + hours{12};
    // base_time() is taken off here because a file's time is given as a distance from it;
    // listed_stamp adds it on again. Most rows write that distance by hand: -100 is a file 100
    // seconds older than one with 0.
    return noon.time_since_epoch().count() - base_time();
}

// Builds long expected texts and long paths from one piece. With times at 0 or below the loop
// never runs and the result is empty.
std::string repeated(const std::string& text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i)
        out += text;
    return out;
}

// A lost file's text as the editor last held it: two data blocks in table order.
const std::string letter = temp_file_builder()
                               .table({1, 2})
                               .block(1, "Dear Sir,\nthank you\n")
                               .block(2, "for your letter.\n")
                               .bytes();
// The two blocks joined in table order with nothing between them, each line feed made CR LF. That
// is 11 + 11 + 18 = 40 bytes, the size the listing rows expect for this temp file.
const std::string letter_text = "Dear Sir,\r\nthank you\r\nfor your letter.\r\n";

// The other lost file of two-file runs.
const std::string memo = temp_file_builder().table({1}).block(1, "memo\n").bytes();
// Four letters, CR and LF: the 6 bytes that the listing rows expect. Being short and unlike the
// letter, it shows at once when a run has used the other temp file.
const std::string memo_text = "memo\r\n";

// What a lost file holds before a run. Found again afterwards, it tells that salvage left the file
// alone; a recovery replaces it whole, so no byte of it stays in front of the new text or behind
// it.
const std::string old_text = "old text\r\n";

// The host makes the working folder the current directory only on a folder drive; on an image
// drive it is always the root, and the programs never change it.
const std::string below_the_root = "the current directory is below the root";

const std::string dir_29 = "C:\\TEMPDIR1\\TEMPDIR2\\TEMPDIR3";   // 29 characters
// The same folder, written with a closing backslash. In the row that puts it in TMP the folder
// exists and holds the temp file, so the refusal there can come only from the one character more.
const std::string dir_30 = "C:\\TEMPDIR1\\TEMPDIR2\\TEMPDIR3\\"; // 30 characters
// The same folder as file() and folder() take it, without a drive and with slashes. The rows that
// use it list its two parents too, before the run and after it.
const std::string dir_29_host = "TEMPDIR1/TEMPDIR2/TEMPDIR3";

// Which temp file belongs to a lost file. The name is zor, one hexadecimal digit, a serial number
// of four, a point and the drive number, 000 for A and 002 for C. The first digit expected here
// agrees with this sum: the ASCII codes of the name behind its last character that is not a
// letter, digit or point, of which the low four bits count. NOTES.TXT adds up to 2B7h and gives 7,
// A.TXT to 16Fh and gives f. A lower case letter adds 20h more, which leaves the low digit as it
// is.
std::vector<scenario> temp_file_names() {
    // A recovery that succeeds deletes its temp file, so that file is absent from expected_files;
    // a temp file still listed there was not used or was kept. A lost file that stands beside its
    // temp file gets the time -100, older than the temp file, or the run would stop to ask. For
    // my_file.txt the sum starts behind the underscore: FILE.TXT is 24Eh and gives e, while the
    // whole name would be 353h and give 3.
    return {
        {
            .name = "upper_case_name_on_drive_c_gives_zor70000_002",
            .arguments = {"NOTES.TXT"},
            .before = {file("NOTES.TXT", old_text, -100), file("zor70000.002", letter)},
            .expected_files = {file("NOTES.TXT", letter_text)},
        },
        {
            .name = "lower_case_name_gives_the_same_temp_file",
            .arguments = {"notes.txt"},
            .before = {file("NOTES.TXT", old_text, -100), file("zor70000.002", letter)},
            .expected_files = {file("NOTES.TXT", letter_text)},
        },
        {
            .name = "full_path_counts_only_behind_the_last_backslash",
            .arguments = {"C:\\DOCS\\NOTES.TXT"},
            .before = {folder("DOCS"), file("DOCS/NOTES.TXT", old_text, -100),
                       file("zor70000.002", letter)},
            .expected_files = {folder("DOCS"), file("DOCS/NOTES.TXT", letter_text)},
        },
        {
            .name = "underscore_stops_the_checksum_and_drive_a_is_device_0",
            .arguments = {"my_file.txt"},
            .drives = "A",
            .current_drive = 'A',
            .before = {file("MY_FILE.TXT", old_text, -100), file("zore0000.000", letter)},
            .expected_files = {file("MY_FILE.TXT", letter_text)},
        },
        {
            .name = "existing_lost_file_on_drive_a_uses_device_0",
            .arguments = {"A:my_file.txt"},
            .drives = "AC",
            .before = {file("A:MY_FILE.TXT", old_text, -100), file("zore0000.000", letter),
                       file("zore0000.002", memo)},
            .expected_files = {file("A:MY_FILE.TXT", letter_text), file("zore0000.002", memo)},
        },
        {
            // A missing lost file takes the status of ".": the current drive's number.
            .name = "missing_lost_file_on_drive_a_uses_the_current_drives_number",
            .arguments = {"A:NOTES.TXT"},
            .drives = "AC",
            .before = {file("zor70000.000", memo), file("zor70000.002", letter)},
            .expected_files = {file("A:NOTES.TXT", letter_text), file("zor70000.000", memo)},
        },
        {
            .name = "missing_lost_file_is_created_without_a_question",
            .arguments = {"NOTES.TXT"},
            .before = {file("zor70000.002", letter, -100)},
            .expected_files = {file("NOTES.TXT", letter_text)},
        },
        {
            .name = "missing_lost_file_in_a_subdirectory_of_the_current_directory",
            .arguments = {"DOCS\\NOTES.TXT"},
            .current_directory = "WORK",
            .before = {folder("WORK"), folder("WORK/DOCS"), file("WORK/zor70000.002", letter)},
            .expected_files = {folder("WORK"), folder("WORK/DOCS"),
                               file("WORK/DOCS/NOTES.TXT", letter_text)},
            .folder_only = below_the_root,
        },
        {
            .name = "no_temp_file_reports_the_temp_file_path",
            .arguments = {"NOTES.TXT"},
            .before = {file("NOTES.TXT", old_text)},
            .expected_error = "zor70000.002: No such file or directory\r\n",
            .expected_files = {file("NOTES.TXT", old_text)},
        },
        {
            // Both names lead to one temp file; the first recovery deletes it.
            .name = "same_name_in_two_folders_shares_one_temp_file",
            .arguments = {"C:\\NOTES.TXT", "C:\\OLD\\NOTES.TXT"},
            .before = {folder("OLD"), file("NOTES.TXT", old_text, -100),
                       file("OLD/NOTES.TXT", old_text, -100), file("zor70000.002", letter)},
            .expected_error = "zor70000.002: No such file or directory\r\n",
            .expected_files = {folder("OLD"), file("NOTES.TXT", letter_text),
                               file("OLD/NOTES.TXT", old_text)},
        },
        {
            .name = "lost_file_named_twice_finds_no_temp_file_the_second_time",
            .arguments = {"NOTES.TXT", "NOTES.TXT"},
            .before = {file("zor70000.002", letter)},
            .expected_error = "zor70000.002: No such file or directory\r\n",
            .expected_files = {file("NOTES.TXT", letter_text)},
        },
        {
            .name = "one_failure_does_not_stop_the_next_lost_file",
            .arguments = {"MISSING.TXT", "NOTES.TXT", "A.TXT"},
            .before = {file("zor70000.002", letter), file("zorf0000.002", memo)},
            .expected_error = "zor80000.002: No such file or directory\r\n",
            .expected_files = {file("NOTES.TXT", letter_text), file("A.TXT", memo_text)},
        },
    };
}

// How the text is put together. The first 1024 bytes are 512 words, low byte first; word 0 is
// passed over, and the words behind it list blocks up to the first 0. Block n starts at byte n *
// 1024 and gives its bytes up to a NUL, or all 1024 if it has none. So a table of 3, 1, 2 takes
// the text from 3072, 1024 and 2048, in that order, and a block listed twice is written twice.
std::vector<scenario> text_assembly() {
    // raw_block() is given NULs inside a block, which need a std::string with its length: 10 for
    // kept, NUL, lost and line feed, where a plain literal would stop after 4 characters. The full
    // table has 511 entries for a block of 3 characters, which come out as 511 * 4 = 2044 bytes.
    // Designated initialisers have to follow the order in which scenario declares its members; a
    // field written out of turn does not compile.
    return {
        {
            .name = "text_follows_table_order_not_block_order",
            .arguments = {"NOTES.TXT"},
            .before = {file("zor70000.002", temp_file_builder()
                                                .table({3, 1, 2})
                                                .block(1, "one\n")
                                                .block(2, "two\n")
                                                .block(3, "three\n")
                                                .bytes())},
            .expected_files = {file("NOTES.TXT", "three\r\none\r\ntwo\r\n")},
        },
        {
            .name = "block_listed_twice_gives_its_text_twice",
            .arguments = {"NOTES.TXT"},
            .before = {file("zor70000.002", temp_file_builder()
                                                .table({2, 1, 2})
                                                .block(1, "middle ")
                                                .block(2, "edge ")
                                                .bytes())},
            .expected_files = {file("NOTES.TXT", "edge middle edge ")},
        },
        {
            .name = "nul_ends_a_blocks_text_and_a_leading_nul_gives_nothing",
            .arguments = {"NOTES.TXT"},
            .before = {file("zor70000.002", temp_file_builder()
                                                .table({1, 2, 3})
                                                .raw_block(1, std::string("kept\0lost\n", 10))
                                                .block(2, "")
                                                .raw_block(3, std::string("end\n\0\0x", 7))
                                                .bytes())},
            .expected_files = {file("NOTES.TXT", "keptend\r\n")},
        },
        {
            .name = "block_without_nul_gives_exactly_1024_bytes",
            .arguments = {"NOTES.TXT"},
            .before = {file("zor70000.002", temp_file_builder()
                                                .table({1, 2})
                                                .raw_block(1, text_without_nul(1024, 'a'))
                                                .block(2, "next\n")
                                                .bytes())},
            .expected_files = {file("NOTES.TXT",
                                    with_crlf(text_without_nul(1024, 'a')) + "next\r\n")},
        },
        {
            .name = "line_feed_becomes_cr_lf_and_a_carriage_return_stays",
            .arguments = {"NOTES.TXT"},
            .before = {file("zor70000.002",
                            temp_file_builder()
                                .table({1})
                                .block(1, "dos line\r\nunix line\n\nlone cr\r end\x1A\n")
                                .bytes())},
            .expected_files = {file("NOTES.TXT",
                                    "dos line\r\r\nunix line\r\n\r\nlone cr\r end\x1A\r\n")},
        },
        {
            .name = "empty_table_in_2048_bytes_empties_the_lost_file",
            .arguments = {"NOTES.TXT"},
            .before = {file("NOTES.TXT", old_text, -100),
                       file("zor70000.002", temp_file_builder().table({}).size(2048).bytes())},
            .expected_files = {file("NOTES.TXT", "")},
        },
        {
            .name = "table_ends_at_the_first_zero_word",
            .arguments = {"NOTES.TXT"},
            .before = {file("zor70000.002", temp_file_builder()
                                                .words({1, 0, 2})
                                                .block(1, "first\n")
                                                .block(2, "behind the end\n")
                                                .bytes())},
            .expected_files = {file("NOTES.TXT", "first\r\n")},
        },
        {
            // Word 0 is never read, and a table without a 0 word has 511 entries.
            .name = "full_table_lists_511_blocks",
            .arguments = {"NOTES.TXT"},
            .before = {file("zor70000.002", temp_file_builder()
                                                .word_zero(0xFFFF)
                                                .words(std::vector<uint16_t>(511, 1))
                                                .block(1, "ab\n")
                                                .bytes())},
            .expected_files = {file("NOTES.TXT", repeated("ab\r\n", 511))},
        },
        {
            .name = "long_text_over_many_blocks_in_reverse_order",
            .arguments = {"NOTES.TXT"},
            .before = {file("zor70000.002",
                            [] {
                                // The row wants an expression in this place, so the loop runs in a
                                // lambda that is called on the spot; the builder and the order
                                // live only for that call.
                                temp_file_builder t;
                                std::vector<uint16_t> order;
                                // Block 0 is the header, so the count ends at 1. The next step
                                // makes b 0, which ends the loop without the unsigned type
                                // wrapping round.
                                for (uint16_t b = 40; b >= 1; --b) {
                                    // The table lists 40 first and 1 last, while the blocks lie in
                                    // the file by number. Copying therefore goes backwards through
                                    // the file, from byte 40960 down to byte 1024.
                                    order.push_back(b);
                                    // The block is full and has no NUL, so exactly 1024 bytes of
                                    // it count. The block number picks the filling, and the loop
                                    // for the expected text below uses the same number.
                                    t.raw_block(b, text_without_nul(1024, static_cast<char>(b)));
                                }
                                // With the header the file has 41 * 1024 = 41984 bytes, so its
                                // last blocks lie beyond 32767, the end of a signed 16-bit offset.
                                return t.table(order).bytes();
                            }())},
            .expected_files = {file("NOTES.TXT",
                                    [] {
                                        std::string text;
                                        // Counts down like the table above. The two loops have to
                                        // keep the same bounds and direction, or the expected text
                                        // belongs to another temp file.
                                        for (int b = 40; b >= 1; --b)
                                            text += text_without_nul(1024, static_cast<char>(b));
                                        return with_crlf(text);
                                    }())},
        },
    };
}

// When salvage asks, and what an answer does. It asks only if the lost file is newer than its temp
// file. Then y recovers, n deletes the temp file and leaves the lost file, and q or the end of the
// input keeps both. Characters that are no answer are passed over one by one, so okay is answered
// by its y, and what? holds no answer at all.
std::vector<scenario> age_check_and_question() {
    // The smallest difference used is 2 seconds, the step of a DOS stamp; times 1 second apart
    // could fall together. The questions of a run share one input, and what follows an answer
    // stays for the next: of yes, y answers for NOTES.TXT, then e, s and the line end are passed
    // over and q answers for A.TXT. Seconds since 1970 outgrow 32 bits even without a sign in
    // February 2106, so in the row of 2106 and 2107 both times lie beyond them.
    return {
        {
            .name = "equal_times_ask_nothing",
            .arguments = {"NOTES.TXT"},
            .before = {file("NOTES.TXT", old_text, 0), file("zor70000.002", letter, 0)},
            .expected_files = {file("NOTES.TXT", letter_text)},
        },
        {
            .name = "newer_lost_file_asks_and_y_recovers",
            .arguments = {"NOTES.TXT"},
            .before = {file("NOTES.TXT", old_text, 2), file("zor70000.002", letter, 0)},
            .input = "y",
            .expected_output = salvage_question("NOTES.TXT"),
            .expected_files = {file("NOTES.TXT", letter_text)},
        },
        {
            .name = "question_names_the_lost_file_as_given",
            .arguments = {"c:\\notes.txt"},
            .before = {file("NOTES.TXT", old_text, 100), file("zor70000.002", letter)},
            .input = "Y\n",
            .expected_output = salvage_question("c:\\notes.txt"),
            .expected_files = {file("NOTES.TXT", letter_text)},
        },
        {
            .name = "okay_answers_y",
            .arguments = {"NOTES.TXT"},
            .before = {file("NOTES.TXT", old_text, 100), file("zor70000.002", letter)},
            .input = "okay\n",
            .expected_output = salvage_question("NOTES.TXT"),
            .expected_files = {file("NOTES.TXT", letter_text)},
        },
        {
            .name = "n_deletes_the_temp_file_and_keeps_the_lost_file",
            .arguments = {"NOTES.TXT"},
            .before = {file("NOTES.TXT", old_text, 100), file("zor70000.002", letter)},
            .input = "n\n",
            .expected_output = salvage_question("NOTES.TXT"),
            .expected_files = {file("NOTES.TXT", old_text)},
        },
        {
            .name = "q_keeps_both_files",
            .arguments = {"NOTES.TXT"},
            .before = {file("NOTES.TXT", old_text, 100), file("zor70000.002", letter)},
            .input = "q\n",
            .expected_output = salvage_question("NOTES.TXT"),
            .expected_files = {file("NOTES.TXT", old_text), file("zor70000.002", letter)},
        },
        {
            .name = "other_characters_are_skipped_and_case_does_not_matter",
            .arguments = {"NOTES.TXT"},
            .before = {file("NOTES.TXT", old_text, 100), file("zor70000.002", letter)},
            .input = "\r\n \t?x1N",
            .expected_output = salvage_question("NOTES.TXT"),
            .expected_files = {file("NOTES.TXT", old_text)},
        },
        {
            .name = "end_of_input_before_an_answer_acts_as_q",
            .arguments = {"NOTES.TXT", "A.TXT"},
            .before = {file("NOTES.TXT", old_text, 100), file("zor70000.002", letter),
                       file("A.TXT", old_text, 100), file("zorf0000.002", memo)},
            .input = "what?\r\n",
            .expected_output = salvage_question("NOTES.TXT") + salvage_question("A.TXT"),
            .expected_files = {file("NOTES.TXT", old_text), file("zor70000.002", letter),
                               file("A.TXT", old_text), file("zorf0000.002", memo)},
        },
        {
            // The host opens a closed standard input on /dev/null at start, so the temp file
            // is not served as handle 0 and read for the answer.
            .name = "closed_standard_input_ends_at_once_and_acts_as_q",
            .arguments = {"NOTES.TXT"},
            .before = {file("NOTES.TXT", old_text, 100), file("zor70000.002", letter)},
            .input_from = input_kind::closed,
            .expected_output = salvage_question("NOTES.TXT"),
            .expected_files = {file("NOTES.TXT", old_text), file("zor70000.002", letter)},
            .in_dosbox = false,
        },
        {
            .name = "empty_input_acts_as_q",
            .arguments = {"NOTES.TXT"},
            .before = {file("NOTES.TXT", old_text, 100), file("zor70000.002", letter)},
            .expected_output = salvage_question("NOTES.TXT"),
            .expected_files = {file("NOTES.TXT", old_text), file("zor70000.002", letter)},
        },
        {
            .name = "yn_on_one_line_answers_two_questions",
            .arguments = {"NOTES.TXT", "A.TXT"},
            .before = {file("NOTES.TXT", old_text, 100), file("zor70000.002", letter),
                       file("A.TXT", old_text, 100), file("zorf0000.002", memo)},
            .input = "yn\n",
            .expected_output = salvage_question("NOTES.TXT") + salvage_question("A.TXT"),
            .expected_files = {file("NOTES.TXT", letter_text), file("A.TXT", old_text)},
        },
        {
            .name = "yes_leaves_e_s_and_line_end_for_the_next_question",
            .arguments = {"NOTES.TXT", "A.TXT"},
            .before = {file("NOTES.TXT", old_text, 100), file("zor70000.002", letter),
                       file("A.TXT", old_text, 100), file("zorf0000.002", memo)},
            .input = "yes\nq\n",
            .expected_output = salvage_question("NOTES.TXT") + salvage_question("A.TXT"),
            .expected_files = {file("NOTES.TXT", letter_text), file("A.TXT", old_text),
                               file("zorf0000.002", memo)},
        },
        {
            .name = "only_the_newer_of_two_lost_files_asks",
            .arguments = {"NOTES.TXT", "A.TXT"},
            .before = {file("NOTES.TXT", old_text, -2), file("zor70000.002", letter),
                       file("A.TXT", old_text, 2), file("zorf0000.002", memo)},
            .input = "y",
            .expected_output = salvage_question("A.TXT"),
            .expected_files = {file("NOTES.TXT", letter_text), file("A.TXT", memo_text)},
        },
        // Signed 32-bit seconds since 1970 end on 19 January 2038; a DOS stamp goes on to 2107.
        {
            .name = "lost_file_of_2038_newer_than_its_temp_file_asks",
            .arguments = {"NOTES.TXT"},
            .before = {file("NOTES.TXT", old_text, noon_of(2038, 1, 20)),
                       file("zor70000.002", letter)},
            .input = "y",
            .expected_output = salvage_question("NOTES.TXT"),
            .expected_files = {file("NOTES.TXT", letter_text)},
        },
        {
            .name = "lost_file_of_2107_newer_than_a_temp_file_of_2106_asks",
            .arguments = {"NOTES.TXT"},
            .before = {file("NOTES.TXT", old_text, noon_of(2107, 6, 15)),
                       file("zor70000.002", letter, noon_of(2106, 6, 15))},
            .input = "q",
            .expected_output = salvage_question("NOTES.TXT"),
            .expected_files = {file("NOTES.TXT", old_text), file("zor70000.002", letter)},
        },
        {
            .name = "temp_file_of_2107_is_newer_than_a_lost_file_of_2024",
            .arguments = {"NOTES.TXT"},
            .before = {file("NOTES.TXT", old_text),
                       file("zor70000.002", letter, noon_of(2107, 6, 15))},
            .expected_files = {file("NOTES.TXT", letter_text)},
        },
        {
            .name = "question_on_a_terminal",
            .arguments = {"NOTES.TXT"},
            .before = {file("NOTES.TXT", old_text, 100), file("zor70000.002", letter)},
            .input_from = input_kind::terminal,
            .input = "y",
            .expected_output = salvage_question("NOTES.TXT"),
            .expected_files = {file("NOTES.TXT", letter_text)},
            .in_dosbox = false,
        },
    };
}

// A temp file that is not complete is reported and kept: after a crash it may be all that
// points to the blocks of the text that did reach the disk.
std::vector<scenario> incomplete_temp_files() {
    // One byte less than a header, the longest file that still counts as a bad header.
    const std::string header_of_1023 = temp_file_builder().table({}).size(1023).bytes();
    // The header is whole and lists nothing, and still this is refused. The 2048-byte file in
    // text_assembly has the same empty table and is recovered, so a block has to lie behind the
    // header even then.
    const std::string header_alone = temp_file_builder().table({}).bytes();
    // Block 2 takes bytes 2048 to 3071, and a file of 3071 bytes is one short of its end. The text
    // of the block did arrive, but a block counts as whole only with all its 1024 bytes.
    const std::string short_highest_block = temp_file_builder()
                                                .table({2, 1})
                                                .block(1, "one\n")
                                                .block(2, "two\n")
                                                .size(3 * 1024 - 1)
                                                .bytes();
    // The highest number stands in the middle of the table. Block 40000 would start at byte
    // 40960000, far behind the two blocks that are there, so a check of only the first entry or
    // the last, 1 or 2, would miss it.
    const std::string highest_block_missing =
        temp_file_builder().table({1, 40000, 2}).block(1, "one\n").block(2, "two\n").bytes();
    // Read as a signed 16-bit number, 32768 is -32768. A search for the highest block that
    // compared with a sign would settle on block 1, which is there, and go on without the text of
    // the other.
    const std::string block_beyond_32767_missing =
        temp_file_builder().table({1, 32768}).block(1, "one\n").bytes();
    // The check comes before the lost file is created: where NOTES.TXT did not exist, it does not
    // exist afterwards, and where it did, its old text stays. The error names the lost file as the
    // user typed it, not the temp file. In the last row the answer y does not help, since the
    // question is about the times alone and the header is looked at after it.
    return {
        {
            .name = "empty_temp_file_is_a_bad_header",
            .arguments = {"NOTES.TXT"},
            .before = {file("NOTES.TXT", old_text, -100), file("zor70000.002", "")},
            .expected_error = "NOTES.TXT: bad header in tmp file\r\n",
            .expected_files = {file("NOTES.TXT", old_text), file("zor70000.002", "")},
        },
        {
            .name = "header_of_1023_bytes_is_a_bad_header",
            .arguments = {"c:\\docs\\notes.txt"},
            .before = {folder("DOCS"), file("DOCS/NOTES.TXT", old_text, -100),
                       file("zor70000.002", header_of_1023)},
            .expected_error = "c:\\docs\\notes.txt: bad header in tmp file\r\n",
            .expected_files = {folder("DOCS"), file("DOCS/NOTES.TXT", old_text),
                               file("zor70000.002", header_of_1023)},
        },
        {
            .name = "header_alone_is_a_bad_data_block",
            .arguments = {"NOTES.TXT"},
            .before = {file("NOTES.TXT", old_text, -100), file("zor70000.002", header_alone)},
            .expected_error = "NOTES.TXT: bad data block in tmp file\r\n",
            .expected_files = {file("NOTES.TXT", old_text), file("zor70000.002", header_alone)},
        },
        {
            .name = "short_highest_block_is_a_bad_data_block",
            .arguments = {"NOTES.TXT"},
            .before = {file("NOTES.TXT", old_text, -100),
                       file("zor70000.002", short_highest_block)},
            .expected_error = "NOTES.TXT: bad data block in tmp file\r\n",
            .expected_files = {file("NOTES.TXT", old_text),
                               file("zor70000.002", short_highest_block)},
        },
        {
            .name = "highest_block_is_checked_wherever_it_stands_in_the_table",
            .arguments = {"NOTES.TXT"},
            .before = {file("zor70000.002", highest_block_missing)},
            .expected_error = "NOTES.TXT: bad data block in tmp file\r\n",
            .expected_files = {file("zor70000.002", highest_block_missing)},
        },
        {
            .name = "missing_block_beyond_32767_is_a_bad_data_block",
            .arguments = {"NOTES.TXT"},
            .before = {file("zor70000.002", block_beyond_32767_missing)},
            .expected_error = "NOTES.TXT: bad data block in tmp file\r\n",
            .expected_files = {file("zor70000.002", block_beyond_32767_missing)},
        },
        {
            .name = "question_comes_before_the_check_of_the_temp_file",
            .arguments = {"NOTES.TXT"},
            .before = {file("NOTES.TXT", old_text, 100), file("zor70000.002", "short")},
            .input = "y",
            .expected_output = salvage_question("NOTES.TXT"),
            .expected_error = "NOTES.TXT: bad header in tmp file\r\n",
            .expected_files = {file("NOTES.TXT", old_text), file("zor70000.002", "short")},
        },
    };
}

// The temp file is whole here, but the lost file cannot be created. The error stands under the
// lost file's name, the temp file stays for another try, and the run goes on with the next name,
// as A.TXT shows.
std::vector<scenario> unwritable_lost_files() {
    // A.TXT stands second, so that the row would fail if the refusal ended the run. DOCS adds up
    // to 129h, which gives the 9 of its temp file; without a temp file of that name the run would
    // report it as not found and never come to the creation.
    return {
        {
            // The host's MS-DOS refuses even when the tests run as root. DOSBox keeps no
            // attributes on a mounted folder.
            .name = "read_only_lost_file_keeps_the_temp_file",
            .arguments = {"NOTES.TXT", "A.TXT"},
            .before = {read_only_file("NOTES.TXT", old_text), file("zor70000.002", letter),
                       file("zorf0000.002", memo)},
            .expected_error = "NOTES.TXT: Permission denied\r\n",
            .expected_files = {read_only_file("NOTES.TXT", old_text), file("zor70000.002", letter),
                               file("A.TXT", memo_text)},
            .in_dosbox = false,
        },
        {
            // DOSBox answers the creation of a file over a folder with a not-found code where
            // MS-DOS answers access denied.
            .name = "directory_as_lost_file_keeps_the_temp_file",
            .arguments = {"DOCS"},
            .before = {folder("DOCS"), file("zor90000.002", letter)},
            .expected_error = "DOCS: Permission denied\r\n",
            .expected_files = {folder("DOCS"), file("zor90000.002", letter)},
            .in_dosbox = false,
        },
    };
}

// The host's MS-DOS can make one call of a run fail, named by its function and occurrence on a
// file: "3F@zor70000.002#2" is the second read of the temp file. Standard input and output
// have no name: "3F#2" in filter mode is the run's second read.
const std::string two_blocks =
    temp_file_builder().table({1, 2}).block(1, "hello\n").block(2, "world\n").bytes();

// Builds the environment that makes the host fail one call with an MS-DOS error code. In the rows
// below, 5 comes out as Permission denied, 6 as Bad file descriptor and 31 as Input/output error.
// The occurrence at the end of the call counts from 1. A write that takes too few bytes carries no
// error code, so the rows for a full disk set MSDOS_FAIL_WRITE by hand in place of the error.
std::vector<std::pair<std::string, std::string>> failing_call(const std::string& call, int error) {
    // An environment holds strings, hence to_string. The error code goes over in decimal, while
    // the function number in call is hexadecimal.
    return {{"MSDOS_FAIL_CALL", call}, {"MSDOS_FAIL_ERROR", std::to_string(error)}};
}

// Refusals that MS-DOS reports with an error code. A refused read says nothing about the
// temp file, which may be the only copy of the text: it stays, and so it does whenever the
// new text may not have reached the disk.
std::vector<scenario> refused_calls() {
    // The reads of a run are, in order, the header, the highest block and then the blocks of the
    // table. With the table 1, 2 the third read is block 1: refused, it costs that block alone,
    // and NOTES.TXT still gets world from block 2. A refused first or second read comes before
    // NOTES.TXT is created. Filter mode does not read the highest block ahead, so there block 1 is
    // the second read. A refused close keeps the temp file although the whole text was written,
    // since the text may not be on the disk yet.
    return {
        {
            .name = "refused_status_of_the_lost_file_is_reported_for_its_name",
            .arguments = {"NOTES.TXT"},
            .environment = failing_call("4E@NOTES.TXT#1", 5),
            .before = {file("zor70000.002", two_blocks)},
            .expected_error = "NOTES.TXT: Permission denied\r\n",
            .expected_files = {file("zor70000.002", two_blocks)},
            .in_dosbox = false,
        },
        {
            .name = "refused_status_of_dot_falls_back_to_the_current_drive",
            .arguments = {"NOTES.TXT"},
            .environment = failing_call("4E@.#1", 3),
            .before = {file("zor70000.002", two_blocks)},
            .expected_files = {file("NOTES.TXT", "hello\r\nworld\r\n")},
            .in_dosbox = false,
        },
        {
            .name = "refused_status_of_the_temp_file_keeps_it",
            .arguments = {"NOTES.TXT"},
            .environment = failing_call("5700@zor70000.002#1", 6),
            .before = {file("zor70000.002", two_blocks)},
            .expected_error = "zor70000.002: Bad file descriptor\r\n",
            .expected_files = {file("zor70000.002", two_blocks)},
            .in_dosbox = false,
        },
        {
            .name = "refused_read_of_the_header_is_no_bad_header",
            .arguments = {"NOTES.TXT"},
            .environment = failing_call("3F@zor70000.002#1", 31),
            .before = {file("zor70000.002", two_blocks)},
            .expected_error = "zor70000.002: Input/output error\r\n",
            .expected_files = {file("zor70000.002", two_blocks)},
            .in_dosbox = false,
        },
        {
            .name = "refused_read_of_the_highest_block_is_no_bad_data_block",
            .arguments = {"NOTES.TXT"},
            .environment = failing_call("3F@zor70000.002#2", 31),
            .before = {file("zor70000.002", two_blocks)},
            .expected_error = "zor70000.002: Input/output error\r\n",
            .expected_files = {file("zor70000.002", two_blocks)},
            .in_dosbox = false,
        },
        {
            .name = "refused_read_while_copying_keeps_the_temp_file",
            .arguments = {"NOTES.TXT"},
            .environment = failing_call("3F@zor70000.002#3", 31),
            .before = {file("zor70000.002", two_blocks)},
            .expected_error = "zor70000.002: Input/output error\r\n",
            .expected_files = {file("NOTES.TXT", "world\r\n"), file("zor70000.002", two_blocks)},
            .in_dosbox = false,
        },
        {
            .name = "refused_write_of_the_text_keeps_the_temp_file",
            .arguments = {"NOTES.TXT"},
            .environment = failing_call("40@NOTES.TXT#1", 31),
            .before = {file("zor70000.002", two_blocks)},
            .expected_error = "NOTES.TXT: Input/output error\r\n",
            .expected_files = {file("NOTES.TXT", ""), file("zor70000.002", two_blocks)},
            .in_dosbox = false,
        },
        {
            // MS-DOS tells a full disk only by writing less than asked.
            .name = "short_write_of_the_text_is_a_full_disk",
            .arguments = {"NOTES.TXT"},
            .environment = {{"MSDOS_FAIL_CALL", "40@NOTES.TXT#1"}, {"MSDOS_FAIL_WRITE", "5"}},
            .before = {file("zor70000.002", two_blocks)},
            .expected_error = "NOTES.TXT: No space left on device\r\n",
            .expected_files = {file("NOTES.TXT", "hello"), file("zor70000.002", two_blocks)},
            .in_dosbox = false,
        },
        {
            .name = "refused_close_of_the_lost_file_keeps_the_temp_file",
            .arguments = {"NOTES.TXT"},
            .environment = failing_call("3E@NOTES.TXT#1", 31),
            .before = {file("zor70000.002", two_blocks)},
            .expected_error = "NOTES.TXT: Input/output error\r\n",
            .expected_files = {file("NOTES.TXT", "hello\r\nworld\r\n"),
                               file("zor70000.002", two_blocks)},
            .in_dosbox = false,
        },
        {
            // The read of block 1, after the header's. A text cut short is reported, so that it
            // is not taken for the whole.
            .name = "filter_mode_reports_a_refused_read_of_a_block",
            .environment = failing_call("3F#2", 31),
            .input = two_blocks,
            .expected_output = "world\r\n",
            .expected_error = "standard input: Input/output error\r\n",
            .in_dosbox = false,
        },
        {
            .name = "filter_mode_reports_a_full_disk_on_standard_output",
            .environment = {{"MSDOS_FAIL_CALL", "40#1"}, {"MSDOS_FAIL_WRITE", "5"}},
            .input = two_blocks,
            .expected_output = "hello",
            .expected_error = "standard output: No space left on device\r\n",
            .in_dosbox = false,
        },
        {
            .name = "refused_delete_of_the_temp_file_is_not_reported",
            .arguments = {"NOTES.TXT"},
            .environment = failing_call("41@zor70000.002#1", 5),
            .before = {file("zor70000.002", two_blocks)},
            .expected_files = {file("NOTES.TXT", "hello\r\nworld\r\n"),
                               file("zor70000.002", two_blocks)},
            .in_dosbox = false,
        },
    };
}

// A fault aimed at a function that MS-DOS answers without an error code is not made: the run
// is the one without it. A failed 30h would read as MS-DOS 1, a failed 19h as another drive.
std::vector<scenario> infallible_calls() {
    std::vector<scenario> rows;
    // Get version, get current drive and set disk transfer area: none of the three has a way to
    // report an error. The occurrence is 1 in each, so the fault would hit the first use if it
    // were made.
    for (const char* call : {"30#1", "19#1", "1A#1"}) {
        std::string name = std::string("a_fault_aimed_at_") + call + "_is_not_made";
        // The # would be the only character in a row's name that is not a letter, digit or
        // underscore: 30#1 becomes a_fault_aimed_at_30_1_is_not_made. Each call in the list has to
        // hold a #, since replace() throws when find() returns npos.
        name.replace(name.find('#'), 1, "_");
        // The row expects a plain recovery without any error text: the temp file is used and
        // deleted as if no fault had been asked for.
        rows.push_back({
            .name = name,
            .arguments = {"NOTES.TXT"},
            .environment = failing_call(call, 1),
            .before = {file("zor70000.002", two_blocks)},
            .expected_files = {file("NOTES.TXT", "hello\r\nworld\r\n")},
            .in_dosbox = false,
        });
    }
    return rows;
}

// Where the temp file is looked for: in the folder behind -d, else in TMP, else in TEMP, else in
// the current directory. A variable that is defined but empty still counts, and means the current
// directory. Where a row sets up several folders, the others hold a temp file of the same name
// with the memo in it, so a wrong choice would put memo_text into NOTES.TXT and delete the wrong
// file, and both would show.
std::vector<scenario> temp_directory() {
    // A backslash goes between directory and name unless the directory ends in one or in a colon:
    // C: gives C:zor70000.002, A:/SAVE gives A:/SAVE\zorf0000.002. The 002 there is the current
    // drive's number, as A.TXT does not exist, and not that of the drive in TMP. -d is an option
    // only in first place, in lower case and with something behind it; otherwise it is a lost
    // file, whose D, 44h, gives the digit 4. The length matters only when there are lost files,
    // and then it stops the run before the first of them.
    return {
        {
            .name = "tmp_names_the_temp_directory",
            .arguments = {"NOTES.TXT"},
            .environment = {{"TMP", "\\TMP"}},
            .before = {folder("TMP"), file("TMP/zor70000.002", letter), file("zor70000.002", memo)},
            .expected_files = {folder("TMP"), file("NOTES.TXT", letter_text),
                               file("zor70000.002", memo)},
        },
        {
            .name = "temp_is_used_when_tmp_is_not_defined",
            .arguments = {"NOTES.TXT"},
            .environment = {{"TEMP", "C:\\TEMP\\"}},
            .before = {folder("TEMP"), file("TEMP/zor70000.002", letter)},
            .expected_files = {folder("TEMP"), file("NOTES.TXT", letter_text)},
        },
        {
            .name = "tmp_wins_over_temp",
            .arguments = {"NOTES.TXT"},
            .environment = {{"TEMP", "\\TEMP"}, {"TMP", "\\TMP"}},
            .before = {folder("TMP"), folder("TEMP"), file("TMP/zor70000.002", letter),
                       file("TEMP/zor70000.002", memo)},
            .expected_files = {folder("TMP"), folder("TEMP"), file("NOTES.TXT", letter_text),
                               file("TEMP/zor70000.002", memo)},
        },
        {
            .name = "empty_tmp_is_the_current_directory_and_temp_is_not_read",
            .arguments = {"NOTES.TXT"},
            .environment = {{"TMP", ""}, {"TEMP", "\\TEMP"}},
            .current_directory = "WORK",
            .before = {folder("WORK"), folder("TEMP"), file("WORK/zor70000.002", letter),
                       file("TEMP/zor70000.002", memo)},
            .expected_files = {folder("WORK"), folder("TEMP"), file("WORK/NOTES.TXT", letter_text),
                               file("TEMP/zor70000.002", memo)},
            .folder_only = below_the_root,
        },
        {
            .name = "d_wins_over_tmp_and_temp",
            .arguments = {"-d", "\\SAVE", "NOTES.TXT"},
            .environment = {{"TMP", "\\TMP"}, {"TEMP", "\\TEMP"}},
            .before = {folder("SAVE"), folder("TMP"), folder("TEMP"),
                       file("SAVE/zor70000.002", letter), file("TMP/zor70000.002", memo),
                       file("TEMP/zor70000.002", memo)},
            .expected_files = {folder("SAVE"), folder("TMP"), folder("TEMP"),
                               file("NOTES.TXT", letter_text), file("TMP/zor70000.002", memo),
                               file("TEMP/zor70000.002", memo)},
        },
        {
            .name = "temp_file_path_joins_directory_and_name",
            .arguments = {"-d", "C:", "NOTES.TXT", "A.TXT"},
            .environment = {{"TMP", "\\TMP\\"}},
            .expected_error = "C:zor70000.002: No such file or directory\r\n"
                              "C:zorf0000.002: No such file or directory\r\n",
        },
        {
            .name = "temp_file_path_adds_a_backslash_where_none_ends_the_directory",
            .arguments = {"A.TXT"},
            .environment = {{"TMP", "A:/SAVE"}},
            .drives = "AC",
            .expected_error = "A:/SAVE\\zorf0000.002: No such file or directory\r\n",
        },
        {
            .name = "d_alone_is_a_lost_file",
            .arguments = {"-d"},
            .expected_error = "zor40000.002: No such file or directory\r\n",
        },
        {
            .name = "d_in_second_place_and_upper_case_d_are_lost_files",
            .arguments = {"NOTES.TXT", "-d", "\\TMP", "-D"},
            .before = {folder("TMP"), file("zor70000.002", letter), file("TMP/zor70000.002", memo)},
            .expected_error = "zor40000.002: No such file or directory\r\n"
                              "zor10000.002: No such file or directory\r\n"
                              "zor40000.002: No such file or directory\r\n",
            .expected_files = {folder("TMP"), file("NOTES.TXT", letter_text),
                               file("TMP/zor70000.002", memo)},
        },
        {
            .name = "d_without_a_lost_file_prints_the_usage",
            .arguments = {"-d", "\\TMP"},
            .input_from = input_kind::null_device,
            .expected_error = "usage: salvage [-d tmpdir] lostfile...\r\n",
        },
        {
            .name = "d_without_a_lost_file_runs_filter_mode",
            .arguments = {"-d", "\\TMP"},
            .input = letter,
            .expected_output = letter_text,
        },
        {
            .name = "temp_directory_of_29_characters_is_used",
            .arguments = {"NOTES.TXT"},
            .environment = {{"TMP", dir_29}},
            .before = {folder("TEMPDIR1"), folder("TEMPDIR1/TEMPDIR2"), folder(dir_29_host),
                       file(dir_29_host + "/zor70000.002", letter)},
            .expected_files = {folder("TEMPDIR1"), folder("TEMPDIR1/TEMPDIR2"), folder(dir_29_host),
                               file("NOTES.TXT", letter_text)},
        },
        {
            .name = "tmp_of_30_characters_is_refused_and_no_lost_file_handled",
            .arguments = {"NOTES.TXT", "A.TXT"},
            .environment = {{"TMP", dir_30}},
            .before = {folder("TEMPDIR1"), folder("TEMPDIR1/TEMPDIR2"), folder(dir_29_host),
                       file(dir_29_host + "/zor70000.002", letter), file("zorf0000.002", memo)},
            .expected_error = "salvage: temp directory from TMP is longer than 29 characters\r\n",
            .expected_files = {folder("TEMPDIR1"), folder("TEMPDIR1/TEMPDIR2"), folder(dir_29_host),
                               file(dir_29_host + "/zor70000.002", letter),
                               file("zorf0000.002", memo)},
        },
        {
            .name = "temp_of_30_characters_is_refused",
            .arguments = {"A.TXT"},
            .environment = {{"TEMP", dir_30}},
            .before = {file("zorf0000.002", memo)},
            .expected_error = "salvage: temp directory from TEMP is longer than 29 characters\r\n",
            .expected_files = {file("zorf0000.002", memo)},
        },
        {
            .name = "d_of_30_characters_is_refused",
            .arguments = {"-d", dir_30, "A.TXT"},
            .environment = {{"TMP", ""}},
            .before = {file("zorf0000.002", memo)},
            .expected_error = "salvage: temp directory from -d is longer than 29 characters\r\n",
            .expected_files = {file("zorf0000.002", memo)},
        },
        {
            .name = "d_replaces_a_tmp_that_is_too_long",
            .arguments = {"-d", "\\", "A.TXT"},
            .environment = {{"TMP", dir_30 + "MORE"}},
            .before = {file("zorf0000.002", memo)},
            .expected_files = {file("A.TXT", memo_text)},
        },
        {
            .name = "usage_is_not_held_up_by_a_temp_directory_that_is_too_long",
            .environment = {{"TMP", dir_30}},
            .input_from = input_kind::null_device,
            .expected_error = "usage: salvage [-d tmpdir] lostfile...\r\n",
        },
        {
            .name = "filter_mode_is_not_held_up_by_a_temp_directory_that_is_too_long",
            .environment = {{"TEMP", dir_30}},
            .input = letter,
            .expected_output = letter_text,
        },
    };
}

// A temp file whose blocks must be reached by positioning back and forth.
const std::string scattered = temp_file_builder()
                                  .table({3, 1, 3, 2})
                                  .block(1, "one\n")
                                  .block(2, "two\n")
                                  .block(3, "three\n")
                                  .bytes();
// Block 3 is written twice, and the order 3, 1, 3, 2 goes back, forward and back again. A pipe can
// only be read forward, so a run fed by one has to hold on to blocks it has passed to give the
// same text.
const std::string scattered_text = "three\r\none\r\nthree\r\ntwo\r\n";

// Runs without a lost file. What standard input is decides between the two modes: on the null
// device or a terminal the usage is printed, while a file or a pipe is taken as a temp file and
// its text goes to standard output. Filter mode asks no question and deletes nothing: a
// zor70000.002 in the current directory stays as it was.
std::vector<scenario> usage_and_filter_mode() {
    // Block n starts at byte n * 1024, so 2048 bytes hold block 1 and nothing of block 2. With the
    // table 1, 3, 2, 7 and 3 * 1024 + 4 bytes, block 3 gives the 4 bytes of tail, then 2 gives its
    // text and 7 nothing; the error names 3, the lowest that is not whole. The plain text has 1200
    // bytes, enough for a header; read low byte first, its s and line feed make 0A73h, which is
    // 2675. In the binary row the words 26, 10, 13 and 0A0Dh put the bytes 1A, 0A and 0D into the
    // header.
    return {
        {
            .name = "usage_when_standard_input_is_dev_null",
            .input_from = input_kind::null_device,
            .expected_error = "usage: salvage [-d tmpdir] lostfile...\r\n",
        },
        {
            .name = "usage_on_a_terminal",
            .input_from = input_kind::terminal,
            .expected_error = "usage: salvage [-d tmpdir] lostfile...\r\n",
            .in_dosbox = false,
        },
        {
            // Only a first argument of exactly --help, -h or --version is the host's to answer
            // (help_and_version_test.cpp); behind another, or in another case, it is the name
            // of a lost file, as on MS-DOS.
            .name = "help_behind_another_argument_is_a_lost_file",
            .arguments = {"NOTES.TXT", "-h", "--HELP", "--version"},
            .before = {file("zor70000.002", letter)},
            .expected_error = "zor80000.002: No such file or directory\r\n"
                              "zor90000.002: No such file or directory\r\n"
                              "zor60000.002: No such file or directory\r\n",
            .expected_files = {file("NOTES.TXT", letter_text)},
        },
        {
            .name = "filter_mode_from_a_file",
            .before = {file("zor70000.002", scattered)},
            .input = scattered,
            .expected_output = scattered_text,
            .expected_files = {file("zor70000.002", scattered)},
        },
        {
            .name = "filter_mode_from_a_pipe_gives_the_same_bytes",
            .before = {file("zor70000.002", scattered)},
            .input_from = input_kind::pipe,
            .input = scattered,
            .expected_output = scattered_text,
            .expected_files = {file("zor70000.002", scattered)},
            .in_dosbox = false,
        },
        {
            .name = "filter_mode_from_a_pipe_with_a_long_text",
            .input_from = input_kind::pipe,
            .input = temp_file_builder()
                         .table({90, 2})
                         .raw_block(2, text_without_nul(1024, 'p'))
                         .raw_block(90, text_without_nul(1024, 'q'))
                         .bytes(),
            .expected_output = with_crlf(text_without_nul(1024, 'q') + text_without_nul(1024, 'p')),
            .in_dosbox = false,
        },
        {
            .name = "filter_mode_with_an_empty_table_writes_nothing_and_says_so",
            .input = temp_file_builder().table({}).bytes(),
            .expected_error = "standard input: the temp file lists no block\r\n",
        },
        {
            // head -c 2048 notes.tmp | salvage: all that arrived, and where it was cut.
            .name = "filter_mode_says_where_the_temp_file_was_cut",
            .input = temp_file_builder()
                         .table({1, 2, 3})
                         .block(1, "one\n")
                         .block(2, "two\n")
                         .block(3, "three\n")
                         .size(2048)
                         .bytes(),
            .expected_output = "one\r\n",
            .expected_error = "standard input: the temp file ends before block 2\r\n",
        },
        {
            .name = "filter_mode_from_a_pipe_says_where_the_temp_file_was_cut",
            .input_from = input_kind::pipe,
            .input = temp_file_builder()
                         .table({3, 1, 5})
                         .block(1, "one\n")
                         .block(3, "three\n")
                         .size(4 * 1024)
                         .bytes(),
            .expected_output = "three\r\none\r\n",
            .expected_error = "standard input: the temp file ends before block 5\r\n",
            .in_dosbox = false,
        },
        {
            // salvage < notes.txt: the words of a plain text list blocks far beyond its end,
            // "s\n" (0A73h) the lowest of them.
            .name = "filter_mode_on_a_plain_text_says_it_ends_before_its_first_block",
            .input = repeated("notes\n", 200),
            .expected_error = "standard input: the temp file ends before block 2675\r\n",
        },
        {
            // A text-mode read would lose the 0D before 0A and stop at 1A.
            .name = "filter_mode_reads_the_header_as_binary_data",
            .input = temp_file_builder()
                         .word_zero(0x0A0D)
                         .table({26, 10, 13})
                         .block(10, "ten\n")
                         .block(13, "thirteen\n")
                         .block(26, "twenty-six\n")
                         .bytes(),
            .expected_output = "twenty-six\r\nten\r\nthirteen\r\n",
        },
        {
            // Filter mode checks no block before it copies: a short block gives what arrived,
            // a missing one nothing, never what an earlier block left in the buffer; the
            // lowest of them by number is where the temp file ends.
            .name = "filter_mode_writes_only_bytes_that_arrived",
            .input = temp_file_builder()
                         .table({1, 3, 2, 7})
                         .raw_block(1, text_without_nul(1024, 'a'))
                         .block(2, "two\n")
                         .raw_block(3, "tail")
                         .size(3 * 1024 + 4)
                         .bytes(),
            .expected_output = with_crlf(text_without_nul(1024, 'a')) + "tail" + "two\r\n",
            .expected_error = "standard input: the temp file ends before block 3\r\n",
        },
        {
            .name = "filter_mode_short_of_a_header_could_not_get_it",
            .input = temp_file_builder().table({1}).size(1023).bytes(),
            .expected_error = "couldn't get header\r\n",
        },
        {
            .name = "filter_mode_on_empty_input_could_not_get_a_header",
            .expected_error = "couldn't get header\r\n",
        },
        {
            .name = "filter_mode_on_a_short_pipe_could_not_get_a_header",
            .input_from = input_kind::pipe,
            .input = "not a temp file\n",
            .expected_error = "couldn't get header\r\n",
            .in_dosbox = false,
        },
    };
}

// The version is the one the program finds itself on. Below 2 salvage leaves before it prints or
// changes anything, so both files stay and even the usage does not come; on 2.00 it recovers as
// usual.
std::vector<scenario> dos_versions() {
    // The second row expects neither output nor error by leaving both fields out; the same run
    // without .version prints the usage, as the first row of usage_and_filter_mode shows. MS-DOS 1
    // knows neither file handles nor folders, so the calls that the other groups fail on purpose,
    // such as 3Fh and 40h, do not exist there.
    return {
        {
            .name = "dos_1_ends_at_once_without_a_message",
            .arguments = {"NOTES.TXT"},
            .version = "1.25",
            .before = {file("NOTES.TXT", old_text, -100), file("zor70000.002", letter)},
            .expected_files = {file("NOTES.TXT", old_text), file("zor70000.002", letter)},
        },
        {
            .name = "dos_1_ends_before_the_usage",
            .version = "1.25",
            .input_from = input_kind::null_device,
        },
        {
            .name = "dos_2_recovers",
            .arguments = {"NOTES.TXT"},
            .version = "2.00",
            .before = {file("NOTES.TXT", old_text, -100), file("zor70000.002", letter)},
            .expected_files = {file("NOTES.TXT", letter_text)},
        },
    };
}

// Names whose checksum, serial number and drive number lead back to the name itself, and
// names beside them that do not.
std::vector<scenario> its_own_temp_file() {
    // zora0000.000 adds up to 2BAh, whose low digit is the a in the name, so on drive A, number
    // 000, it leads to itself. On C the name has to end in 002, which makes 2BCh and c; the point
    // typed behind it adds 2Eh, and 2EAh gives a again, while the file meant is still
    // zora0000.002. The rows on C need that point. Where the full names are the same, the error
    // says so; where a link or a second drive letter hides it, the refused creation gives
    // Permission denied.
    return {
        {
            .name = "zora0000_000_on_drive_a_is_its_own_temp_file_and_the_next_name_goes_on",
            .arguments = {"zora0000.000", "NOTES.TXT"},
            .drives = "A",
            .current_drive = 'A',
            .before = {file("zora0000.000", letter), file("zor70000.000", memo)},
            .expected_error = "zora0000.000: is its own temp file\r\n",
            .expected_files = {file("NOTES.TXT", memo_text), file("zora0000.000", letter)},
        },
        {
            .name = "lost_file_in_the_temp_directory_is_its_own_temp_file",
            .arguments = {"A:\\TMP\\zora0000.000"},
            .environment = {{"TMP", "A:\\TMP"}},
            .drives = "AC",
            .before = {folder("A:TMP"), file("A:TMP/zora0000.000", letter, 100)},
            .expected_error = "A:\\TMP\\zora0000.000: is its own temp file\r\n",
            .expected_files = {folder("A:TMP"), file("A:TMP/zora0000.000", letter)},
        },
        {
            .name = "dot_dot_slashes_and_case_lead_to_the_same_file",
            .arguments = {"../tmp/ZORA0000.000"},
            .drives = "A",
            .current_drive = 'A',
            .current_directory = "TMP",
            .before = {folder("TMP"), file("TMP/zora0000.000", letter)},
            .expected_error = "../tmp/ZORA0000.000: is its own temp file\r\n",
            .expected_files = {folder("TMP"), file("TMP/zora0000.000", letter)},
            .folder_only = below_the_root,
        },
        {
            // MS-DOS cuts each component to 8.3: ZORA00000.0000 is ZORA0000.000.
            .name = "long_name_cut_to_8_3_is_its_own_temp_file",
            .arguments = {"ZORA00000.0000"},
            .drives = "A",
            .current_drive = 'A',
            .before = {file("zora0000.000", letter)},
            .expected_error = "ZORA00000.0000: is its own temp file\r\n",
            .expected_files = {file("zora0000.000", letter)},
        },
        {
            // 29 folders down and as many back up lead to zora0000.000 again; a name whose
            // full path outgrows what salvage can follow may be its own temp file, so both
            // are left alone. DOSBox takes no command line this long.
            .name = "name_too_long_to_follow_may_be_its_own_temp_file",
            .arguments = {repeated("DDDDDDDD\\", 29) + repeated("..\\", 29) + "zora0000.000"},
            .drives = "A",
            .current_drive = 'A',
            .before = {file("zora0000.000", letter)},
            .expected_error = repeated("DDDDDDDD\\", 29) + repeated("..\\", 29) +
                              "zora0000.000: name too long to tell from its temp file\r\n",
            .expected_files = {file("zora0000.000", letter)},
            .in_dosbox = false,
        },
        {
            // The names differ, the file is one: the host refuses to empty a file that a
            // handle holds (the temp file, open for reading), and salvage keeps both.
            .name = "lost_file_through_a_symbolic_link_is_its_own_temp_file",
            .arguments = {"T\\zora0000.002."},
            .environment = {{"TMP", "C:\\TMP"}},
            .before = {folder("TMP"), file("TMP/zora0000.002", letter), symbolic_link("T", "TMP")},
            .expected_error = "T\\zora0000.002.: Permission denied\r\n",
            .expected_files = {folder("TMP"), file("TMP/zora0000.002", letter),
                               symbolic_link("T", "TMP")},
            .in_dosbox = false,
            .folder_only = links_are_host_folders,
        },
        {
            .name = "lost_file_that_is_a_hard_link_of_its_temp_file_keeps_both",
            .arguments = {"zora0000.002."},
            .environment = {{"TMP", "C:\\TMP"}},
            .before = {folder("TMP"), file("TMP/zora0000.002", letter),
                       hard_link("zora0000.002", "TMP/zora0000.002")},
            .expected_error = "zora0000.002.: Permission denied\r\n",
            .expected_files = {folder("TMP"), file("TMP/zora0000.002", letter),
                               file("zora0000.002", letter)},
            .in_dosbox = false,
            .folder_only = links_are_host_folders,
        },
        {
            .name = "lost_file_on_a_second_drive_letter_of_the_folder_is_its_own_temp_file",
            .arguments = {"TMP\\zora0000.002."},
            .environment = {{"TMP", "D:\\TMP"}},
            .drives = "CD",
            .folder_on = {{'D', "C:"}},
            .before = {folder("TMP"), file("TMP/zora0000.002", letter)},
            .expected_error = "TMP\\zora0000.002.: Permission denied\r\n",
            .expected_files = {folder("TMP"), file("TMP/zora0000.002", letter)},
            .in_dosbox = false,
            .folder_only = links_are_host_folders,
        },
        {
            .name = "lost_file_on_a_drive_whose_folder_holds_another_is_its_own_temp_file",
            .arguments = {"TMP\\zora0000.002."},
            .environment = {{"TMP", "D:\\"}},
            .drives = "CD",
            .folder_on = {{'D', "C:TMP"}},
            .before = {folder("TMP"), file("TMP/zora0000.002", letter)},
            .expected_error = "TMP\\zora0000.002.: Permission denied\r\n",
            .expected_files = {folder("TMP"), file("TMP/zora0000.002", letter)},
            .in_dosbox = false,
            .folder_only = links_are_host_folders,
        },
        {
            .name = "same_name_in_another_folder_than_the_temp_directory_is_recovered",
            .arguments = {"zora0000.000"},
            .environment = {{"TMP", "A:\\TMP"}},
            .drives = "A",
            .current_drive = 'A',
            .current_directory = "DOCS",
            .before = {folder("DOCS"), folder("TMP"), file("DOCS/zora0000.000", old_text, -100),
                       file("TMP/zora0000.000", letter)},
            .expected_files = {folder("DOCS"), folder("TMP"),
                               file("DOCS/zora0000.000", letter_text)},
            .folder_only = below_the_root,
        },
    };
}

// Names reach the disk only as MS-DOS takes them: each part cut to 8.3, nothing above the
// drive's root, and the device names no file at all.
std::vector<scenario> names_as_ms_dos_takes_them() {
    // The digit is taken from the name as typed, the file from the name as cut. LongFileName.Text
    // adds up to 4E4h and gives 4, while LONGFILE.TEX would be 36Fh and give f. For the device
    // names the temp files are there, f for NUL and e for both CON.TXT and AUX, so Permission
    // denied can only be about the name; without them the error could be about a temp file that is
    // not found.
    return {
        {
            // Started in the root, ".." names nothing: the NOTES.TXT there is not the one
            // named, and is left alone. DOSBox keeps a ".." above the root at the root, where
            // MS-DOS answers it with error 3, so the run is the host's alone.
            .name = "dot_dot_above_the_root_names_no_file",
            .arguments = {"..\\NOTES.TXT", "../NOTES.TXT", "C:\\..\\NOTES.TXT"},
            .before = {file("NOTES.TXT", old_text, -100), file("zor70000.002", letter)},
            .expected_error = "..\\NOTES.TXT: No such file or directory\r\n"
                              "../NOTES.TXT: No such file or directory\r\n"
                              "C:\\..\\NOTES.TXT: No such file or directory\r\n",
            .expected_files = {file("NOTES.TXT", old_text, -100), file("zor70000.002", letter)},
            .in_dosbox = false,
        },
        {
            .name = "dot_dot_below_the_root_is_the_folder_above",
            .arguments = {"..\\NOTES.TXT"},
            .current_directory = "WORK",
            .before = {folder("WORK"), file("NOTES.TXT", old_text, -100),
                       file("WORK/zor70000.002", letter)},
            .expected_files = {folder("WORK"), file("NOTES.TXT", letter_text)},
            .folder_only = below_the_root,
        },
        {
            .name = "a_long_name_is_cut_to_8_3",
            .arguments = {"LongFileName.Text"},
            .before = {file("LONGFILE.TEX", old_text, -100), file("zor40000.002", letter)},
            .expected_files = {file("LONGFILE.TEX", letter_text)},
        },
        {
            // No host file is ever made or emptied under a device's name, and the temp files
            // stay. DOSBox finds a device by its name, so the run is the host's alone.
            .name = "device_names_are_no_lost_files",
            .arguments = {"NUL", "DOCS\\CON.TXT", "AUX"},
            .before = {folder("DOCS"), file("zorf0000.002", letter), file("zore0000.002", memo)},
            .expected_error = "NUL: Permission denied\r\n"
                              "DOCS\\CON.TXT: Permission denied\r\n"
                              "AUX: Permission denied\r\n",
            .expected_files = {folder("DOCS"), file("zorf0000.002", letter),
                               file("zore0000.002", memo)},
            .in_dosbox = false,
        },
    };
}

// salvage -l: one line for each temp file of the temp directory, sorted by name, and nothing
// changed. A line as the README gives it: name, drive, date and time, size of the text with
// CR LF line ends, complete or cut, and the start of the first line that holds more than
// blanks.
std::string listed_stamp(int64_t modified) {
    time_t when = static_cast<time_t>(base_time() + modified);
    struct tm t {};
    // A DOS stamp is local time, so the expected one has to be worked out in the time zone of the
    // machine that runs the test; a fixed text would fit one zone only.
    localtime_r(&when, &t);
    char text[80];
    // tm_year counts from 1900 and tm_mon from 0. The last bit of the seconds is cleared because a
    // DOS stamp keeps them in twos: 33 is listed as 32.
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", t.tm_year + 1900,
                  t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec & ~1);
    return text;
}

// The line that -l prints for a temp file it could read. drive is the letter the listing should
// show, or a question mark for a number that has no letter; it is passed in and not worked out
// from the name, so that a row states what it expects. size is the length of the text with CR LF
// line ends, not that of the temp file.
std::string listed(const std::string& name, char drive, int64_t modified, size_t size,
                   const std::string& state, const std::string& first_line = "") {
    char size_field[16];
    // Right-aligned in 7 places: the letter's 40 becomes five blanks and 40. A number of more
    // digits widens the field and is not cut.
    std::snprintf(size_field, sizeof size_field, "%7zu", size);
    // A temp file's name has 12 characters, so two blanks follow it. The name may not be longer
    // than 14: the subtraction is unsigned and would ask for an enormous string.
    std::string line = name + std::string(14 - name.size(), ' ') + drive + ":  " +
                       listed_stamp(modified) + "  " + size_field + "  ";
    // A temp file without text has no first line. The line then ends directly behind the state,
    // with no blanks to fill the column.
    if (first_line.empty())
        return line + state + "\r\n";
    // The state fills 10 places, so complete is followed by 2 blanks and cut by 7, and the first
    // lines stand one below the other.
    return line + state + std::string(10 - state.size(), ' ') + first_line + "\r\n";
}

// The line for a temp file whose read was refused. Name, drive and time are printed all the same,
// while size and state give way to the reason, worded like the errors of a recovery.
std::string listed_unreadable(const std::string& name, char drive, int64_t modified,
                              const std::string& reason) {
    return name + std::string(14 - name.size(), ' ') + drive + ":  " + listed_stamp(modified) +
           "  cannot be read: " + reason + "\r\n";
}

// The listing changes nothing: every row expects the files as they were.
scenario listing(scenario s) {
    // Replaces whatever the row had there, so a listing row names its files once, in before, and a
    // file added to it is expected back without a second list to keep.
    s.expected_files = s.before;
    // By reference, so the copies change and before keeps the times that the files are set up
    // with. Expected files go without a time here as they mostly do in the other groups, where
    // before says 100 and the expected file nothing.
    for (drive_file& f : s.expected_files)
        f.modified = 0;
    return s;
}

// Of block 2 only the 5 bytes "the t" are left. Block 1 has 48 bytes, 3 of them line feeds, so the
// text with CR LF is 48 + 3 + 5 = 56 bytes, the size the listing shows. Its first line is empty
// and its second holds only blanks and a tab, so the third is shown; the tab in it comes out as a
// point, and 40 characters end at the M of May.
const std::string cut_letter =
    temp_file_builder()
        .table({1, 2})
        .block(1, "\n  \t\nDear Sir,\tthank you for your letter of May\n")
        .block(2, "the third.\n")
        .size(2048 + 5)
        .bytes();

// salvage -l looks in the folder behind -d, or in the current directory when nothing names
// another. It picks names by their shape and prints them in upper case and in their order. The
// drive comes from the three digits at the end, counted from A as 0, so a file found on C can be
// listed for A; 01A is 26, one past Z, and shows a question mark.
std::vector<scenario> listing_temp_files() {
    // The near misses fail the shape in one place: zor7000.002 has four digits in front of the
    // point where five belong, zorg0000.002 has a g, and zor70000.02 has two digits behind the
    // point. The first row leans on this as well, since it reports no temp file although
    // zor7000.002 is there. A temp file that cannot be read takes a line of its own and does not
    // end the listing. The rows leave out expected_files, which listing() fills in below.
    std::vector<scenario> rows = {
        {
            .name = "listing_with_no_temp_file_says_so",
            .arguments = {"-l"},
            .before = {file("NOTES.TXT", old_text), file("zor7000.002", letter)},
            .expected_output = "no temp file in the current directory\r\n",
        },
        {
            .name = "listing_of_a_temp_directory_with_no_temp_file_names_it",
            .arguments = {"-d", "C:\\TMP", "-l"},
            .before = {folder("TMP"), file("zor70000.002", letter)},
            .expected_output = "no temp file in C:\\TMP\r\n",
        },
        {
            // The cut one ends inside block 2; its first lines are blank, the next one longer
            // than 40 characters, with a tab.
            .name = "listing_tells_a_complete_temp_file_from_a_cut_one",
            .arguments = {"-l"},
            .before = {file("NOTES.TXT", old_text, 100), file("zor70000.002", letter, -100),
                       file("zor80000.000", cut_letter, 200)},
            .expected_output = listed("ZOR70000.002", 'C', -100, 40, "complete", "Dear Sir,") +
                               listed("ZOR80000.000", 'A', 200, 56, "cut",
                                      "Dear Sir,.thank you for your letter of M"),
        },
        {
            .name = "listing_of_an_empty_block_table_shows_no_line",
            .arguments = {"-l"},
            .before = {file("zor70000.002", temp_file_builder().table({}).size(2048).bytes())},
            .expected_output = listed("ZOR70000.002", 'C', 0, 0, "complete"),
        },
        {
            // Only the shape counts, case ignored: "zor", one hexadecimal digit, four, a
            // point, three. A folder is no temp file; a hidden file is one.
            .name = "listing_takes_names_of_the_shape_in_either_case",
            .arguments = {"-l"},
            .before = {folder("zor10000.002"), file("ZORF0000.01A", memo),
                       file("zor7000.002", memo), file("zorg0000.002", memo),
                       file("zor70000.02", memo), file("zor.txt", memo),
                       file("Zorb00aF.0c2", letter, 2), read_only_file("zor20000.002", memo)},
            .expected_output = listed("ZOR20000.002", 'C', 0, 6, "complete", "memo") +
                               listed("ZORB00AF.0C2", '?', 2, 40, "complete", "Dear Sir,") +
                               listed("ZORF0000.01A", '?', 0, 6, "complete", "memo"),
        },
        {
            // It needs no write: a write-protected drive lists as any other.
            .name = "listing_of_a_write_protected_drive",
            .arguments = {"-l"},
            .environment = {{"MSDOS_READ_ONLY", "C"}},
            .before = {file("zor70000.002", letter)},
            .expected_output = listed("ZOR70000.002", 'C', 0, 40, "complete", "Dear Sir,"),
            .in_dosbox = false,
        },
        {
            .name = "listing_with_lost_file_names_too_is_a_usage_error",
            .arguments = {"-l", "NOTES.TXT"},
            .before = {file("zor70000.002", letter)},
            .expected_error = "usage: salvage [-d tmpdir] -l\r\n",
        },
        {
            .name = "listing_goes_on_past_a_temp_file_that_cannot_be_read",
            .arguments = {"-l"},
            .environment = {{"MSDOS_FAIL_CALL", "3F@zor70000.002#1"}, {"MSDOS_FAIL_ERROR", "5"}},
            .before = {file("zor70000.002", letter), file("zor80000.002", memo)},
            .expected_output = listed_unreadable("ZOR70000.002", 'C', 0, "Permission denied") +
                               listed("ZOR80000.002", 'C', 0, 6, "complete", "memo"),
            .in_dosbox = false,
        },
    };

    // More temp files than the listing keeps at a time (32), and on an image more than one
    // cluster of directory entries (32 on this diskette).
    scenario many{
        .name = "listing_of_40_temp_files_in_name_order",
        .arguments = {"-d", "C:\\TMP", "-l"},
        .before = {folder("TMP")},
    };
    // The names are kept aside because the files are made by number while the listing comes out by
    // name.
    std::vector<std::string> names;
    for (int i = 0; i < 40; ++i) {
        char name[16];
        // The factor 7 spreads the first digit, so the order of creation is not the order of
        // names: 0, 1, 2 and 3 give 0, 7, e and 5. The number itself stands in the four digits
        // behind, which keeps the names apart and lets the loop below read it back. 12 characters
        // and the NUL fit into the 16.
        std::snprintf(name, sizeof name, "zor%x%04x.002", (i * 7) % 16, i);
        // The files are 2 seconds apart, so that each has a DOS stamp of its own and a listing
        // that gave a name the time of another would show.
        many.before.push_back(file(std::string("TMP/") + name, memo, 2 * i));
        names.push_back(name);
    }
    // Sorting in lower case gives the order that the upper case names have too: in both, digits
    // come before letters and a to f keep their order.
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        // Characters 4 to 7 hold the number in hexadecimal: zor10027.002 gives 0027, which is 39,
        // and so the time 78 that the file was made with.
        int i = std::stoi(name.substr(4, 4), nullptr, 16);
        std::string upper = name;
        // The listing prints names in upper case. These are plain ASCII, so toupper is never
        // handed a negative char.
        std::transform(upper.begin(), upper.end(), upper.begin(), ::toupper);
        many.expected_output += listed(upper, 'C', 2 * i, 6, "complete", "memo");
    }
    // Added before the loop below, so that this row gets its expected files too.
    rows.push_back(many);

    // listing() takes the row by value and returns the changed copy, so the result has to be
    // stored back.
    for (scenario& row : rows)
        row = listing(row);
    return rows;
}

} // namespace

// Joins the groups into one list, in the order given below. The groups and their texts are in the
// unnamed namespace, so this is the way to them from outside.
std::vector<scenario> salvage_scenarios() {
    std::vector<scenario> rows;
    // The functions listed need one and the same signature, or auto finds no common type. A new
    // group has to be entered here, or its rows are not run. The vector that group() returns lives
    // until the inner loop ends, so its rows can be moved out of it.
    for (auto group : {temp_file_names, text_assembly, age_check_and_question,
                       incomplete_temp_files, unwritable_lost_files, names_as_ms_dos_takes_them,
                       refused_calls, infallible_calls, temp_directory, its_own_temp_file,
                       usage_and_filter_mode, dos_versions, listing_temp_files})
        for (scenario& s : group())
            rows.push_back(std::move(s));
    // Set once for all rows after the groups are joined; a program named in a row would be
    // overwritten here.
    for (scenario& s : rows)
        s.program = "salvage";
    return rows;
}
