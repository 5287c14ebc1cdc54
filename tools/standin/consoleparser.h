#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace yrl::standin {

// One console command cut into words the way the game engine's console does it.
struct ConsoleCommand {
    std::vector<std::string> args;
    // The raw text from the second word to the end of the last one, quotes kept ("say" prints it).
    std::string argsText;
};

// Cuts console text into commands: at ';' outside double quotes and outside a "//" comment, and at
// every line break whatever the quoting. Pieces are trimmed; pieces holding only blanks are dropped.
std::vector<std::string> splitCommands(std::string_view text);

// Words are separated by blanks and control characters; double quotes group words (an unterminated
// quote runs to the end) and "//" outside quotes ends the command.
ConsoleCommand tokenize(std::string_view command);

} // namespace yrl::standin
