/*
 * Sends console text straight to the standard output descriptor and, when a capture list is set,
 * keeps a copy of each call's text. Once the descriptor proves unusable, console output is dropped
 * while capturing goes on.
 */
#include "consoleoutput.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <unistd.h>

namespace yrl::standin {

void ConsoleOutput::write(std::string_view bytes)
{
    captureOnly(bytes);
    writeOut(bytes);
}

void ConsoleOutput::writeConsoleOnly(std::string_view bytes)
{
    writeOut(bytes);
}

void ConsoleOutput::captureOnly(std::string_view bytes)
{
    if (capture_)
        capture_->emplace_back(bytes);
}

void ConsoleOutput::writeOut(std::string_view bytes)
{
    while (!dead_ && !bytes.empty()) {
        // A write may take only part of the text, so the loop drops what was accepted and offers
        // the rest again.
        const ssize_t written = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
        if (written >= 0) {
            bytes.remove_prefix(static_cast<size_t>(written));
        } else if (errno == EPIPE) {
            _exit(0);
        } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
            // A non-blocking descriptor inherited from the parent: wait for room instead of dropping text.
            pollfd out{STDOUT_FILENO, POLLOUT, 0};
            ::poll(&out, 1, -1);
        } else if (errno != EINTR) {
            dead_ = true; // no usable output (closed or broken descriptor): keep running without it
        }
    }
}

void ConsoleOutput::line(std::string_view text)
{
    // Joined first so that text and newline form one captured element.
    std::string whole;
    whole.reserve(text.size() + 1);
    whole.append(text);
    whole.push_back('\n');
    write(whole);
}

void ConsoleOutput::detach()
{
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null < 0) {
        ::close(STDOUT_FILENO);
        // With the descriptor closed, a file opened later could get its number; this flag keeps
        // console text out of it.
        dead_ = true;
        return;
    }
    ::dup2(null, STDOUT_FILENO);
    ::close(null);
}

} // namespace yrl::standin
