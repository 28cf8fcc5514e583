// CStatusLine: the progress of a long run on one line of the terminal (stderr), rewritten in
// place and wiped at the end; nothing when stderr is no terminal.
#pragma once

#include <cstdio>
#include <string>
#include <unistd.h>

namespace korvan::host {

class CStatusLine {
public:
    CStatusLine() : m_terminal(isatty(STDERR_FILENO) == 1) {}
    ~CStatusLine() {
        if (m_shown)
            std::fprintf(stderr, "\r\033[K");
    }
    CStatusLine(const CStatusLine&) = delete;
    CStatusLine& operator=(const CStatusLine&) = delete;

    void Show(const std::string& text) {
        if (!m_terminal)
            return;
        std::fprintf(stderr, "\r%s\033[K", text.c_str());
        std::fflush(stderr);
        m_shown = true;
    }

private:
    bool m_terminal;
    bool m_shown = false;
};

} // namespace korvan::host
