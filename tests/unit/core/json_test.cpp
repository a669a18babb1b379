/*
 * Checks strict JSON parsing, typed access to members, compact output and the streamed reading of
 * large files. The streamed cases parse the same bytes twice, once from memory and once from a
 * file, and require equal results, so the in-memory parser serves as the reference for the file
 * reader. streamedParse() turns either route into a StreamedParse, whose comparison decides what
 * counts as equal.
 */
#include "core/files.h"
#include "core/json.h"
#include "core/json_file.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace cvn {
namespace {

TEST(ParseJson, RejectsWhatIsNotExactlyOneDocument)
{
    struct Case {
        const char* text;
        bool ok;
    };
    const Case cases[] = {
        {R"({"a":1})", true},
        {R"([1,2])", true},
        {R"({"a":1} x)", false},   // trailing content
        {R"({"a":1,})", false},    // trailing comma
        {"", false},
        {"{\"a\":\"\xC3\x28\"}", false}, // invalid UTF-8 inside a text
        {"{\"a\":\"\xE2\x82\xAC\"}", true},
        {"// c\n{}", false}, // no comments
    };
    for (const Case& c : cases)
        EXPECT_EQ(parseJson(c.text).has_value(), c.ok) << c.text;
}

TEST(ParseJson, LimitsNesting)
{
    // 100 nested arrays, valid JSON in themselves: a limit of 64 refuses them and a limit of 200
    // lets them through, so only the depth decides.
    std::string deep(100, '[');
    deep += std::string(100, ']');
    std::string error;
    EXPECT_FALSE(parseJson(deep, &error, 64));
    EXPECT_EQ(error, "nesting too deep");
    EXPECT_TRUE(parseJson(deep, nullptr, 200));
}

TEST(JsonFields, AreTypeExactAndTellNullFromAbsent)
{
    // The parse result is dereferenced unchecked, so this text has to stay valid JSON. "big" is
    // 2^64 - 1, which fits an unsigned 64-bit integer but not a signed one.
    const Json doc = *parseJson(R"({"i":3,"r":3.0,"t":"3","b":true,"n":null,"o":{},"a":[],
                                    "big":18446744073709551615,"neg":-4})");
    EXPECT_EQ(integerField(doc, "i").value, 3);
    EXPECT_TRUE(integerField(doc, "r").wrongType()) << "a real is not an integer";
    EXPECT_TRUE(integerField(doc, "t").wrongType()) << "a text is not a number";
    EXPECT_TRUE(integerField(doc, "big").wrongType()) << "does not fit in 64 bits";
    EXPECT_EQ(integerField(doc, "neg").value, -4);
    // Exactness goes one way only: an integer is accepted where a number is asked for, while the
    // real 3.0 is refused as an integer.
    EXPECT_EQ(numberField(doc, "i").value, 3.0);
    EXPECT_EQ(numberField(doc, "r").value, 3.0);
    EXPECT_TRUE(textField(doc, "i").wrongType());
    EXPECT_EQ(textField(doc, "t").value, "3");
    EXPECT_TRUE(boolField(doc, "t").wrongType());
    EXPECT_TRUE(boolField(doc, "b").value);

    // Null and Absent are separate states, yet missing() is true for a null, and valueOr() then
    // gives the fallback.
    EXPECT_EQ(textField(doc, "n").state, FieldState::Null);
    EXPECT_EQ(textField(doc, "missing").state, FieldState::Absent);
    EXPECT_TRUE(textField(doc, "n").missing());
    EXPECT_EQ(textField(doc, "n").valueOr("fallback"), "fallback");

    EXPECT_TRUE(objectField(doc, "o").present());
    EXPECT_TRUE(objectField(doc, "a").wrongType());
    EXPECT_TRUE(arrayField(doc, "a").present());
    EXPECT_EQ(textField(Json::array(), "t").state, FieldState::Absent) << "not an object";
}

TEST(DumpCompact, KeepsMemberOrderWithoutWhiteSpace)
{
    Json doc = Json::object();
    // The keys are added out of alphabetical order, so an object type that sorts its members would
    // fail here.
    doc["zeta"] = 1;
    doc["alpha"] = "x";
    doc["mid"] = false;
    EXPECT_EQ(dumpCompact(doc), R"({"zeta":1,"alpha":"x","mid":false})");
}

// What a streamed parse hands out: the document and every element, or the error (a
// failed parse may have handed out elements before the fault; they do not count).
struct StreamedParse {
    std::optional<Json> document;
    std::vector<std::pair<std::string, Json>> elements;
    std::string error;

    bool operator==(const StreamedParse& other) const
    {
        // Two successes are equal when document and elements agree; two failures when the error
        // texts agree, whatever elements were handed out before the fault. A success never equals
        // a failure.
        return document ? document == other.document && elements == other.elements
                        : !other.document && error == other.error;
    }
};

template <typename Parse>
StreamedParse streamedParse(const Parse& parse)
{
    StreamedParse result;
    // The first callback empties the list, so only elements handed out after its last call are
    // kept. Returning true from the second lets the parse go on. Both hold a reference to result,
    // which outlives the parse call below.
    const StreamedMember files{"files", [&result] { result.elements.clear(); },
                               [&result](std::string&& key, Json&& value) {
                                   result.elements.emplace_back(std::move(key), std::move(value));
                                   return true;
                               }};
    result.document = parse(files, &result.error);
    return result;
}

TEST(ParseJsonFile, ReadsExactlyAsTheTextWouldAcrossPieceBoundaries)
{
    // The file is read in pieces of 256 KiB: put multi-byte sequences, and faults,
    // right where a piece ends.
    constexpr std::size_t kPiece = 256 * 1024;
    // Pads with x so that bytes starts exactly at offset in the file, then closes the text and
    // adds tail. The head is 23 bytes long, so offset must be at least 23, or the unsigned
    // subtraction wraps around.
    const auto around = [](std::size_t offset, const std::string& bytes, const std::string& tail) {
        const std::string head = R"({"files":{"a":1,"pad":")";
        return head + std::string(offset - head.size(), 'x') + bytes + "\"" + tail;
    };
    // With the start at kPiece - 1, a three-byte sequence has one byte in the first piece and two
    // in the second. At kPiece - 3 it ends exactly with the piece, so nothing is carried over. The
    // faulty rows check that the error text matches too, not just the refusal.
    const std::pair<const char*, std::string> rows[] = {
        {"three bytes cut by the piece end", around(kPiece - 1, "\xE2\x82\xAC", R"(,"b":[2]}})")},
        {"four bytes cut by the piece end", around(kPiece - 2, "\xF0\x9F\x98\x80", R"(,"b":[2]}})")},
        {"a sequence ending the piece", around(kPiece - 3, "\xE2\x82\xAC", R"(,"b":[2]}})")},
        {"a lone continuation byte after the first piece", around(kPiece + 10, "\x82", R"(}})")},
        {"an overlong form after the first piece", around(kPiece + 10, "\xC0\xAF", R"(}})")},
        {"a surrogate cut by the piece end", around(kPiece - 1, "\xED\xA0\x80", R"(}})")},
        {"a truncated sequence at the very end", std::string(R"({"files":{}})") + "\xE2\x82"},
        {"a complete document followed by a bad byte", std::string(R"({"files":{"a":1}})") + " \xFF"},
        {"bad JSON after the first piece", around(kPiece + 10, "", R"(,}})")},
        {"a small file", R"({"files":{"a":{"b":true}},"v":"1"})"},
        {"an empty file", ""},
    };
    test::TempDir dir;
    for (const auto& [name, text] : rows) {
        SCOPED_TRACE(name);
        // Each row overwrites the same file, so the longer content of an earlier row must be gone
        // before a short or empty one is read.
        ASSERT_TRUE(writeFileInPlace(dir / "doc.json", text));
        const StreamedParse fromText = streamedParse(
            [&text](const StreamedMember& files, std::string* error) { return parseJsonStreaming(text, files, error); });
        const StreamedParse fromFile = streamedParse([&dir](const StreamedMember& files, std::string* error) {
            return parseJsonFileStreaming(dir / "doc.json", files, error);
        });
        EXPECT_EQ(fromFile, fromText) << "file: " << fromFile.error << "; text: " << fromText.error;
    }

    std::string error;
    // The callbacks can stay empty because the file fails to open before there is an element to
    // hand out.
    EXPECT_FALSE(parseJsonFileStreaming(dir / "missing.json", {"files", {}, {}}, &error));
    EXPECT_EQ(error, "cannot open the file");
}

} // namespace
} // namespace cvn
