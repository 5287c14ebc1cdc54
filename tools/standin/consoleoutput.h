#pragma once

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

private:
    bool dead_ = false;
};

} // namespace yrl::standin
