// SPDX-License-Identifier: MIT
// Which standard output takes the progress line's control sequences: a terminal whose TERM says
// it can, never a pipe or file, never TERM=dumb.
#include "Terminal.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <optional>
#include <string>
#include <unistd.h>

namespace {

struct TermCase {
    const char* Term;
    bool Takes;
};

TEST(TermTakesControlSequences, OnlyWhereTermNamesATerminalThatCan)
{
    const TermCase cases[] = {
        {nullptr, false}, {"", false}, {"dumb", false}, {"xterm-256color", true}, {"linux", true}};
    for (const TermCase& c : cases)
        EXPECT_EQ(TermTakesControlSequences(c.Term), c.Takes) << (c.Term ? c.Term : "(not set)");
}

// Standard output is put on `fd` for the test's life, and TERM set.
class StandardOutputOn {
public:
    StandardOutputOn(int fd, const char* term) : saved_(dup(STDOUT_FILENO))
    {
        if (const char* was = std::getenv("TERM"))
            term_ = was;
        setenv("TERM", term, 1);
        dup2(fd, STDOUT_FILENO);
    }
    ~StandardOutputOn()
    {
        dup2(saved_, STDOUT_FILENO);
        close(saved_);
        if (term_)
            setenv("TERM", term_->c_str(), 1);
        else
            unsetenv("TERM");
    }
    StandardOutputOn(const StandardOutputOn&) = delete;
    StandardOutputOn& operator=(const StandardOutputOn&) = delete;

private:
    int saved_;
    std::optional<std::string> term_;
};

TEST(StandardTerminals, ControlSequencesOnlyOnATerminalThatIsNotDumb)
{
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    const int terminal = open(ptsname(master), O_RDWR | O_NOCTTY);
    ASSERT_GE(terminal, 0);
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);

    Terminals onXterm;
    Terminals onDumb;
    Terminals onPipe;
    {
        const StandardOutputOn redirected(terminal, "xterm");
        onXterm = StandardTerminals();
    }
    {
        const StandardOutputOn redirected(terminal, "dumb");
        onDumb = StandardTerminals();
    }
    {
        const StandardOutputOn redirected(pipeEnds[1], "xterm");
        onPipe = StandardTerminals();
    }

    EXPECT_TRUE(onXterm.Out);
    EXPECT_TRUE(onXterm.ControlSequences);
    EXPECT_TRUE(onDumb.Out);
    EXPECT_FALSE(onDumb.ControlSequences);
    EXPECT_FALSE(onPipe.Out);
    EXPECT_FALSE(onPipe.ControlSequences);
    for (const int fd : {master, terminal, pipeEnds[0], pipeEnds[1]})
        close(fd);
}

} // namespace
