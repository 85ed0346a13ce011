// The .rc file's tokens after the preprocessor: #include, #define (of
// numbers and texts), #undef, #ifdef, #ifndef, #else and #endif; C and C++
// comments.  Names defined with #define stand for their values.
#pragma once

#include <cstdint>

#include <map>
#include <string>
#include <vector>

namespace zrc {

struct Token {
    enum class Kind { Name, Number, String, Punct, End } kind = Kind::End;
    std::string text;  // a name or punctuation; a string's decoded bytes
    std::int64_t number = 0;
    std::string file;
    int line = 0;
};

class Lexer {
public:
    explicit Lexer(const std::string& path);

    const Token& peek() const { return tokens_[pos_]; }
    Token next() { return tokens_[pos_ < tokens_.size() - 1 ? pos_++ : pos_]; }
    bool at_end() const { return peek().kind == Token::Kind::End; }
    // Fails with the token's place.
    [[noreturn]] void fail(const Token& at, const std::string& message) const;

private:
    void read_file(const std::string& path, int depth);
    void directive(const std::string& file, int line, const std::string& text, int depth);
    void tokenize_line(const std::string& file, int line, const std::string& text);
    bool active() const;

    std::vector<Token> tokens_;
    std::size_t pos_ = 0;
    std::map<std::string, std::string> defines_;
    std::vector<bool> conditions_;  // one per open #if, whether its branch is taken
    std::vector<std::string> expanding_;  // the defined names being read out now
};

}  // namespace zrc
