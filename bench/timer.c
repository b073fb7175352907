/* Times commands against each other, interleaved, so that a shared machine slows them alike.

       timer ROUNDS RUNS [-i IN] [-o OUT] [-l FROM TO] [-c FROM TO] [-s FROM TO] [-x PATH]... \
             -- COMMAND ARG... [::: COMMAND ARG...]...

   Each round runs every command RUNS times, the commands taking turns run by run in an order
   that rotates; a round of the same kind goes first and is not counted. Before every run,
   untimed: -l makes TO a hard link of FROM, -c a copy of FROM, -s a copy with FROM's holes
   (a sparse disk image of gigabytes, of which only the written stretches are copied), -x
   removes PATH. Every run
   gets IN as standard input (opened afresh) and OUT as standard output (/dev/null).

   Prints one line per command, "time N MEDIAN Q1 Q3" in milliseconds per run over the rounds,
   and one per later command, "ratio N MEDIAN Q1 Q3": the first command's time in a round
   over command N's in the same round. A run that fails stops the timer with status 1. */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char** environ;

enum { max_commands = 8, max_steps = 8 };

struct step {
    char kind; /* 'l', 'c', 's' or 'x' */
    const char* from;
    const char* to;
};

static struct step steps[max_steps];
static int step_count;
static const char* input = "/dev/null";
static const char* output = "/dev/null";
static char** commands[max_commands];
static int command_count;

static void fail(const char* what, const char* name) {
    fprintf(stderr, "timer: %s %s: %s\n", what, name, strerror(errno));
    exit(1);
}

static void copy_file(const char* from, const char* to) {
    int in = open(from, O_RDONLY);
    if (in < 0)
        fail("cannot open", from);
    int out = open(to, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0)
        fail("cannot create", to);
    static char buffer[1 << 16];
    ssize_t n;
    while ((n = read(in, buffer, sizeof buffer)) > 0)
        if (write(out, buffer, (size_t)n) != n)
            fail("cannot write", to);
    close(in);
    if (n < 0 || close(out) != 0)
        fail("cannot copy", from);
}

static void copy_sparse(const char* from, const char* to) {
    int in = open(from, O_RDONLY);
    if (in < 0)
        fail("cannot open", from);
    int out = open(to, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0)
        fail("cannot create", to);
    off_t size = lseek(in, 0, SEEK_END);
    if (size < 0 || ftruncate(out, size) != 0)
        fail("cannot copy", from);
    static char buffer[1 << 16];
    for (off_t at = 0; at < size;) {
        off_t data = lseek(in, at, SEEK_DATA);
        if (data < 0 && errno == ENXIO)
            break;
        off_t hole = data < 0 ? -1 : lseek(in, data, SEEK_HOLE);
        if (hole < 0)
            fail("cannot copy", from);
        for (at = data; at < hole;) {
            size_t want = hole - at < (off_t)sizeof buffer ? (size_t)(hole - at) : sizeof buffer;
            ssize_t n = pread(in, buffer, want, at);
            if (n <= 0 || pwrite(out, buffer, (size_t)n, at) != n)
                fail("cannot copy", from);
            at += n;
        }
    }
    close(in);
    if (close(out) != 0)
        fail("cannot copy", to);
}

static void prepare(void) {
    for (int i = 0; i < step_count; ++i) {
        const struct step* s = &steps[i];
        if (s->kind == 'x' || s->kind == 'l')
            if (unlink(s->to) != 0 && errno != ENOENT)
                fail("cannot remove", s->to);
        if (s->kind == 'l' && link(s->from, s->to) != 0)
            fail("cannot link", s->to);
        if (s->kind == 'c')
            copy_file(s->from, s->to);
        if (s->kind == 's')
            copy_sparse(s->from, s->to);
    }
}

static double now(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}

static double run(char** argv) {
    prepare();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, input, O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, output, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    double start = now();
    pid_t child;
    int error = posix_spawn(&child, argv[0], &actions, NULL, argv, environ);
    if (error != 0) {
        errno = error;
        fail("cannot start", argv[0]);
    }
    int status;
    while (waitpid(child, &status, 0) < 0)
        if (errno != EINTR)
            fail("cannot wait for", argv[0]);
    double took = now() - start;
    posix_spawn_file_actions_destroy(&actions);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        fprintf(stderr, "timer: %s failed (status %d)\n", argv[0], status);
        exit(1);
    }
    return took;
}

static int by_value(const void* a, const void* b) {
    double x = *(const double*)a, y = *(const double*)b;
    return x < y ? -1 : x > y;
}

static void print_quartiles(const char* label, int n, double* values, int count, double scale) {
    qsort(values, (size_t)count, sizeof *values, by_value);
    printf("%s %d %.4f %.4f %.4f\n", label, n, values[count / 2] * scale, values[count / 4] * scale,
           values[(3 * count) / 4] * scale);
}

int main(int argc, char** argv) {
    if (argc < 5) {
        fputs("usage: timer ROUNDS RUNS [options] -- COMMAND... [::: COMMAND...]...\n", stderr);
        return 2;
    }
    int rounds = atoi(argv[1]), runs = atoi(argv[2]);
    int i = 3;
    for (; i < argc && strcmp(argv[i], "--") != 0; ++i) {
        const char* option = argv[i];
        if (strcmp(option, "-i") == 0 && i + 1 < argc)
            input = argv[++i];
        else if (strcmp(option, "-o") == 0 && i + 1 < argc)
            output = argv[++i];
        else if ((strcmp(option, "-l") == 0 || strcmp(option, "-c") == 0 ||
                  strcmp(option, "-s") == 0) &&
                 i + 2 < argc && step_count < max_steps) {
            steps[step_count++] = (struct step){option[1], argv[i + 1], argv[i + 2]};
            i += 2;
        } else if (strcmp(option, "-x") == 0 && i + 1 < argc && step_count < max_steps)
            steps[step_count++] = (struct step){'x', NULL, argv[++i]};
        else {
            fprintf(stderr, "timer: unknown option %s\n", option);
            return 2;
        }
    }
    for (++i; i < argc && command_count < max_commands;) {
        commands[command_count++] = &argv[i];
        while (i < argc && strcmp(argv[i], ":::") != 0)
            ++i;
        if (i < argc)
            argv[i++] = NULL; /* ends the command before it */
    }
    if (rounds < 1 || runs < 1 || command_count < 1) {
        fputs("timer: give at least one round, one run and one command\n", stderr);
        return 2;
    }

    double* per_run = calloc((size_t)(rounds * command_count), sizeof(double));
    double* ratios = calloc((size_t)rounds, sizeof(double));
    double round_time[max_commands];
    for (int r = -1; r < rounds; ++r) {
        memset(round_time, 0, sizeof round_time);
        for (int k = 0; k < runs; ++k)
            for (int c = 0; c < command_count; ++c) {
                int which = (c + k + (r < 0 ? 0 : r)) % command_count;
                round_time[which] += run(commands[which]);
            }
        if (r < 0)
            continue;
        for (int c = 0; c < command_count; ++c)
            per_run[c * rounds + r] = round_time[c] / runs;
    }
    double* sorted = calloc((size_t)rounds, sizeof(double));
    for (int c = 0; c < command_count; ++c) {
        memcpy(sorted, per_run + c * rounds, (size_t)rounds * sizeof(double));
        print_quartiles("time", c, sorted, rounds, 1000);
        if (c == 0)
            continue;
        for (int r = 0; r < rounds; ++r)
            ratios[r] = per_run[r] / per_run[c * rounds + r];
        print_quartiles("ratio", c, ratios, rounds, 1);
    }
    return 0;
}
