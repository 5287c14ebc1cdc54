#pragma once

#include <string>
#include <string_view>

namespace yrl::standin {

// The server's standard output, written with plain write() calls so that every line leaves at once
// and a status answer leaves in one piece. When the reader has gone the program ends quietly, as a
// server whose console has been closed would.
class ConsoleOutput {
public:
    void write(std::string_view bytes);
    void line(std::string_view text);

    // Points standard output at /dev/null: the reader sees the end of the output while we keep running.
    void detach();

    // While set, every byte written is also appended here: what a remote command printed goes back to its sender.
    void capture(std::string *into) { capture_ = into; }

private:
    bool dead_ = false;
    std::string *capture_ = nullptr;
};

} // namespace yrl::standin
