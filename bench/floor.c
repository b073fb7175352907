/* The floor: the least work that turns a temp file into its text, done with plain POSIX
   calls, so that bench/run can tell how far salvage is from it.

       floor <TEMPFILE >TEXT         filter mode: standard input is the temp file
       floor TEMPFILE LOSTFILE       recovery: writes the lost file, then deletes the temp file

   The temp file: block n at n * 1024, block 0 the header, whose words 1 to 511 list the data
   blocks in the order of the text up to the first 0 word; a block's text ends at its first
   NUL. Runs of consecutive block numbers are read in one pread each; the text goes out with
   every line feed as carriage return and line feed, in writes of 64 KiB; a recovered lost file
   is synced, and a new one's folder, before the temp file is deleted. */
#define _GNU_SOURCE
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

enum { block_size = 1024, table_words = 512, run_blocks = 64, out_size = 65536 };

static unsigned char header[block_size];
static char blocks[run_blocks * block_size];
static char out[out_size];
static size_t used;
static int out_fd;
static int failed;

static void write_out(void) {
    size_t done = 0;
    while (done < used) {
        ssize_t n = write(out_fd, out + done, used - done);
        if (n <= 0) {
            failed = 1;
            break;
        }
        done += (size_t)n;
    }
    used = 0;
}

static void put_text(const char* text, size_t count) {
    while (count > 0) {
        if (used == out_size)
            write_out();
        size_t room = out_size - used;
        size_t limit = count < room ? count : room;
        const char* feed = memchr(text, '\n', limit);
        size_t run = feed ? (size_t)(feed - text) : limit;
        memcpy(out + used, text, run);
        used += run;
        text += run;
        count -= run;
        if (!feed)
            continue;
        out[used++] = '\r';
        if (used == out_size)
            write_out();
        out[used++] = '\n';
        ++text;
        --count;
    }
}

static unsigned word(int i) {
    return header[2 * i] | (unsigned)header[2 * i + 1] << 8;
}

static ssize_t read_at(int fd, void* into, size_t count, off_t at) {
    size_t got = 0;
    while (got < count) {
        ssize_t n = pread(fd, (char*)into + got, count - got, at + (off_t)got);
        if (n <= 0)
            break;
        got += (size_t)n;
    }
    return (ssize_t)got;
}

static void copy_blocks(int in) {
    int i = 1;
    while (i < table_words && word(i) != 0) {
        int n = 1;
        while (n < run_blocks && i + n < table_words && word(i + n) == word(i) + (unsigned)n)
            ++n;
        ssize_t got = read_at(in, blocks, (size_t)n * block_size, (off_t)word(i) * block_size);
        for (int b = 0; b < n; ++b) {
            ssize_t here = got - (ssize_t)b * block_size;
            size_t count = here <= 0 ? 0 : here < block_size ? (size_t)here : block_size;
            const char* block = blocks + (size_t)b * block_size;
            const char* nul = memchr(block, '\0', count);
            put_text(block, nul ? (size_t)(nul - block) : count);
        }
        i += n;
    }
    write_out();
}

static int filter(void) {
    if (read_at(0, header, block_size, 0) < block_size) {
        fputs("couldn't get header\n", stderr);
        return 0;
    }
    out_fd = 1;
    copy_blocks(0);
    return failed;
}

static int sync_folder_of(const char* path) {
    char folder[4096];
    const char* slash = strrchr(path, '/');
    size_t length = slash == NULL ? 0 : slash == path ? 1 : (size_t)(slash - path);
    if (length >= sizeof folder)
        return -1;
    memcpy(folder, slash == NULL ? "." : path, slash == NULL ? 1 : length);
    folder[slash == NULL ? 1 : length] = '\0';
    int fd = open(folder, O_RDONLY | O_DIRECTORY);
    if (fd < 0)
        return -1;
    int synced = fsync(fd);
    close(fd);
    return synced;
}

static int recover(const char* temp_path, const char* lost_path) {
    /* The ages of the two files, which decide whether to ask before replacing. */
    struct stat lost, temp;
    int lost_exists = stat(lost_path, &lost) == 0;
    int in = open(temp_path, O_RDONLY);
    if (in < 0 || fstat(in, &temp) != 0 || read_at(in, header, block_size, 0) < block_size)
        return 1;
    if (lost_exists && lost.st_mtime > temp.st_mtime)
        return 1; /* the question is not part of the floor */
    unsigned highest = 1;
    for (int i = 1; i < table_words && word(i) != 0; ++i)
        if (word(i) > highest)
            highest = word(i);
    if (read_at(in, blocks, block_size, (off_t)highest * block_size) < block_size)
        return 1;
    out_fd = open(lost_path, O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (out_fd < 0)
        return 1;
    copy_blocks(in);
    close(in);
    /* Durable before the temp file goes, as salvage's host makes it: the text, and the new
       lost file's entry in its folder. */
    if (fdatasync(out_fd) != 0 || (!lost_exists && sync_folder_of(lost_path) != 0))
        failed = 1;
    if (close(out_fd) != 0 || failed)
        return 1;
    return unlink(temp_path) != 0;
}

int main(int argc, char** argv) {
    if (argc == 3)
        return recover(argv[1], argv[2]);
    if (argc == 1)
        return filter();
    fputs("usage: floor [TEMPFILE LOSTFILE]\n", stderr);
    return 2;
}
