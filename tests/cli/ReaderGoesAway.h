// SPDX-License-Identifier: MIT
#pragma once

#include <streambuf>

// Standard output whose reader goes away after `lines` lines, as `| head -n lines` does: every
// later write fails.
class ReaderGoesAway : public std::streambuf {
public:
    explicit ReaderGoesAway(unsigned lines) : linesLeft_(lines) {}

protected:
    int_type overflow(int_type c) override
    {
        if (linesLeft_ == 0)
            return traits_type::eof();
        if (c == '\n')
            --linesLeft_;
        return c;
    }

private:
    unsigned linesLeft_;
};
