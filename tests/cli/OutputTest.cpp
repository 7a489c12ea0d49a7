// Outputs that name a descriptor the shell passed down (/dev/stdout, /dev/fd/1,
// /proc/self/fd/1, /dev/stderr), whatever it leads to: a file opened for appending keeps
// what it held, a truncating redirection gets exactly the output, a pipe takes it all (a
// named one too). None of them is ever renamed or emptied, and one that leads to the input
// is refused.
#include "TempDirectory.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace {

const std::string input = "un chien et Bonjour, et la suite........";
const std::string result = "un loup et Salut les coains, et la suite........";

// A shell command line run in folder with the program as $0; its exit status.
int runShell(const TempDirectory& folder, const std::string& script) {
    const pid_t child = ::fork();
    if (child == 0) {
        if (::chdir(folder.Path().c_str()) != 0) ::_exit(126);
        ::execl("/bin/sh", "sh", "-c", script.c_str(), BYTEREPLACE_CLI_PATH, nullptr);
        ::_exit(127);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(DescriptorOutputs, AreWrittenWhereTheyStandNeverEmptied) {
    struct Case {
        const char* script;
        std::string expected; // app.log afterwards; it held "old line\n" before
    };
    const Case cases[] = {
        {"\"$0\" -q -p Bonjour -r 'Salut les coains' -p chien -r loup in /dev/stdout >> app.log",
         "old line\n" + result},
        {"\"$0\" -q -p Bonjour -r 'Salut les coains' -p chien -r loup in /dev/fd/1 >> app.log",
         "old line\n" + result},
        {"\"$0\" -q -p Bonjour -r 'Salut les coains' -p chien -r loup in /proc/self/fd/1 >> "
         "app.log",
         "old line\n" + result},
        {"\"$0\" -q -p Bonjour -r 'Salut les coains' -p chien -r loup in /dev/stderr 2>> app.log",
         "old line\n" + result},
        {"\"$0\" -q -p Bonjour -r 'Salut les coains' -p chien -r loup in /dev/stdout | cat >> "
         "app.log",
         "old line\n" + result},
        {"\"$0\" -q -p Bonjour -r 'Salut les coains' -p chien -r loup in /dev/stdout > app.log",
         result},
        {"{ echo first; \"$0\" -q -p Bonjour -r 'Salut les coains' -p chien -r loup in "
         "/dev/stdout; echo last; } > app.log",
         "first\n" + result + "last\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        TempDirectory folder;
        folder.Write("in", input);
        folder.Write("app.log", "old line\n");
        EXPECT_EQ(runShell(folder, c.script), 0);
        EXPECT_EQ(ReadWholeFile(folder.Name("app.log")), c.expected);
        EXPECT_EQ(ReadWholeFile(folder.Name("in")), input);
    }
}

TEST(DescriptorOutputs, NamedPipeWithAReaderTakesTheOutputAndStaysAPipe) {
    struct Case {
        const char* name;
        const char* reader; // reads the pipe into got
        int copies;         // of the input
    };
    // A reader that waits before it reads fills the pipe: the writes wait for it.
    const Case cases[] = {
        {"a reader", "cat pipe > got", 1},
        {"a reader that waits 1 s before reading 5 MB", "{ sleep 1; cat; } < pipe > got",
         5'000'000 / static_cast<int>(input.size())},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDirectory folder;
        std::string in, expected;
        for (int i = 0; i < c.copies; ++i) {
            in += input;
            expected += result;
        }
        folder.Write("in", in);
        // Until the reader has the pipe open, the output is refused (and nothing is written).
        const std::string script =
            "mkfifo pipe || exit 9; " + std::string(c.reader) +
            " & reader=$!; status=1; "
            "for i in $(seq 200); do "
            "  if \"$0\" -q -p Bonjour -r 'Salut les coains' -p chien -r loup in pipe 2>/dev/null; "
            "then status=0; break; fi; sleep 0.05; "
            "done; "
            "[ $status = 0 ] || kill $reader; wait; test -p pipe && exit $status";
        EXPECT_EQ(runShell(folder, script), 0);
        EXPECT_TRUE(ReadWholeFile(folder.Name("got")) == expected)
            << ReadWholeFile(folder.Name("got")).size() << " bytes of " << expected.size();
    }
}

TEST(DescriptorOutputs, OneThatLeadsToTheInputIsRefused) {
    TempDirectory folder;
    folder.Write("in", input);
    EXPECT_EQ(runShell(folder, "\"$0\" -q -p Bonjour -r 'Salut les coains' -p chien -r loup in "
                               "/dev/stdout >> in 2>/dev/null"),
              2);
    EXPECT_EQ(ReadWholeFile(folder.Name("in")), input);
}

} // namespace
