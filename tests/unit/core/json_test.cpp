#include "core/json.h"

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
    std::string deep(100, '[');
    deep += std::string(100, ']');
    std::string error;
    EXPECT_FALSE(parseJson(deep, &error, 64));
    EXPECT_EQ(error, "nesting too deep");
    EXPECT_TRUE(parseJson(deep, nullptr, 200));
}

TEST(JsonFields, AreTypeExactAndTellNullFromAbsent)
{
    const Json doc = *parseJson(R"({"i":3,"r":3.0,"t":"3","b":true,"n":null,"o":{},"a":[],
                                    "big":18446744073709551615,"neg":-4})");
    EXPECT_EQ(integerField(doc, "i").value, 3);
    EXPECT_TRUE(integerField(doc, "r").wrongType()) << "a real is not an integer";
    EXPECT_TRUE(integerField(doc, "t").wrongType()) << "a text is not a number";
    EXPECT_TRUE(integerField(doc, "big").wrongType()) << "does not fit in 64 bits";
    EXPECT_EQ(integerField(doc, "neg").value, -4);
    EXPECT_EQ(numberField(doc, "i").value, 3.0);
    EXPECT_EQ(numberField(doc, "r").value, 3.0);
    EXPECT_TRUE(textField(doc, "i").wrongType());
    EXPECT_EQ(textField(doc, "t").value, "3");
    EXPECT_TRUE(boolField(doc, "t").wrongType());
    EXPECT_TRUE(boolField(doc, "b").value);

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
    doc["zeta"] = 1;
    doc["alpha"] = "x";
    doc["mid"] = false;
    EXPECT_EQ(dumpCompact(doc), R"({"zeta":1,"alpha":"x","mid":false})");
}

} // namespace
} // namespace cvn
