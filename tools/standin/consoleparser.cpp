/*
 * Splits console text in two stages: first into commands, then each command into words. Comments
 * stay in the pieces of the first stage and are dropped by the second.
 */
#include "consoleparser.h"

namespace yrl::standin {

namespace {

// The cast keeps bytes from 0x80 up, such as UTF-8 letters, from counting as blanks where char is
// signed.
bool isBlank(char c)
{
    return static_cast<unsigned char>(c) <= ' ';
}

bool commentAt(std::string_view text, size_t i)
{
    return text[i] == '/' && i + 1 < text.size() && text[i + 1] == '/';
}

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

} // namespace

// For example, `say "a;b"; status // x;y` gives `say "a;b"` and `status // x;y`: the first
// semicolon is quoted, the last is in a comment.
std::vector<std::string> splitCommands(std::string_view text)
{
    std::vector<std::string> commands;
    size_t begin = 0;
    bool quoted = false;
    bool comment = false;
    auto cut = [&](size_t end) {
        const std::string_view piece = trimmed(text.substr(begin, end - begin));
        if (!piece.empty())
            commands.emplace_back(piece);
        begin = end + 1;
    };
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\n' || c == '\r') {
            cut(i);
            quoted = false;
            comment = false;
        } else if (comment) {
            // Tested before quotes, so a quote inside a comment can't change how later text is
            // read.
            continue;
        } else if (c == '"') {
            quoted = !quoted;
        } else if (!quoted && commentAt(text, i)) {
            comment = true;
        } else if (!quoted && c == ';') {
            cut(i);
        }
    }
    if (begin < text.size())
        cut(text.size());
    return commands;
}

// For example, `say "hi there" bob // x` gives the words say, hi there and bob, and argsText `"hi
// there" bob`.
ConsoleCommand tokenize(std::string_view command)
{
    ConsoleCommand result;
    size_t restBegin = std::string_view::npos;
    size_t restEnd = 0;
    size_t i = 0;
    const size_t n = command.size();
    for (;;) {
        while (i < n && isBlank(command[i]))
            ++i;
        if (i >= n || commentAt(command, i))
            break;
        const size_t wordBegin = i;
        std::string word;
        if (command[i] == '"') {
            ++i;
            while (i < n && command[i] != '"')
                word += command[i++];
            if (i < n)
                ++i; // the closing quote
        } else {
            // A quote also ends a bare word, so `a"b c"` becomes the two words a and b c.
            while (i < n && !isBlank(command[i]) && command[i] != '"' && !commentAt(command, i))
                word += command[i++];
        }
        if (!result.args.empty() && restBegin == std::string_view::npos)
            restBegin = wordBegin;
        // Taken after the closing quote, so argsText keeps it but leaves out trailing blanks and
        // comments.
        restEnd = i;
        result.args.push_back(std::move(word));
    }
    if (restBegin != std::string_view::npos)
        result.argsText = std::string(command.substr(restBegin, restEnd - restBegin));
    return result;
}

} // namespace yrl::standin
