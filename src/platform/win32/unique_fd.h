// A file descriptor that is closed when it goes out of scope (internal to the layer).
#pragma once

#include <unistd.h>

class KorvanUniqueFd {
public:
    explicit KorvanUniqueFd(int fd = -1) : m_fd(fd) {}
    ~KorvanUniqueFd() {
        if (m_fd >= 0)
            close(m_fd);
    }
    KorvanUniqueFd(const KorvanUniqueFd&) = delete;
    KorvanUniqueFd& operator=(const KorvanUniqueFd&) = delete;
    int get() const { return m_fd; }
    // Closes the descriptor held (if any) and holds fd instead.
    void reset(int fd = -1) {
        if (m_fd >= 0)
            close(m_fd);
        m_fd = fd;
    }

private:
    int m_fd;
};
