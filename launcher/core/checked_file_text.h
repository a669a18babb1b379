#pragma once
// A text file read a piece at a time and checked as UTF-8 on the way, so that a large
// file can be parsed without ever holding it whole. A sequence cut by the end of one
// piece is checked together with the next piece.

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace cvn {

class CheckedFileText {
public:
    // pieceBytes: how much is read at a time (small pieces only for tests).
    explicit CheckedFileText(const std::filesystem::path& path, std::size_t pieceBytes = 256 * 1024);

    bool opened() const { return m_opened; }
    // What stopped the text early: "invalid UTF-8", "read error", or nullptr.
    const char* failure() const { return m_failure; }

    // True while a checked byte is at hand; false at the end of the file or a failure.
    bool available()
    {
        return m_next < m_checkedEnd || refill();
    }
    char current() const { return m_buffer[m_next]; }
    void advance() { ++m_next; }

    // A single-pass iterator over the checked bytes (default-constructed: the end).
    class Cursor {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = char;
        using difference_type = std::ptrdiff_t;
        using pointer = const char*;
        using reference = char;

        Cursor() = default;
        explicit Cursor(CheckedFileText& text) : m_text(&text) {}
        char operator*() const { return m_text->current(); }
        Cursor& operator++()
        {
            m_text->advance();
            return *this;
        }
        bool operator==(const Cursor& other) const { return atEnd() == other.atEnd(); }

    private:
        bool atEnd() const { return !m_text || !m_text->available(); }
        CheckedFileText* m_text = nullptr;
    };

private:
    bool refill();

    std::ifstream m_in;
    bool m_opened = false;
    std::size_t m_pieceBytes;
    std::vector<char> m_buffer;
    std::size_t m_next = 0;       // next byte to hand out
    std::size_t m_checkedEnd = 0; // end of the checked bytes
    std::size_t m_end = 0;        // end of the bytes read (a cut sequence may follow the checked ones)
    const char* m_failure = nullptr;
};

} // namespace cvn
