#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace yrl::standin {

// The server's standard output, written with plain write() calls so that every line leaves at once
// and a status answer leaves in one piece. When the reader has gone the program ends quietly, as a
// server whose console has been closed would.
class ConsoleOutput
{
public:
    void write(std::string_view bytes);
    void line(std::string_view text);

    // Points standard output at /dev/null: the reader sees the end of the output while we keep running.
    void detach();

    // While set, every write is also appended here, one element per write: what a remote command printed
    // goes back to its sender, and a layout that cuts between print calls knows where they were.
    void capture(std::vector<std::string> *into) { capture_ = into; }
    // For an answer that reads one way on the console and another over the remote console.
    void writeConsoleOnly(std::string_view bytes);
    void captureOnly(std::string_view bytes);

private:
    void writeOut(std::string_view bytes);

    bool dead_ = false;
    std::vector<std::string> *capture_ = nullptr;
};

} // namespace yrl::standin
