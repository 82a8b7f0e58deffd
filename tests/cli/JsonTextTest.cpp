// SPDX-License-Identifier: MIT
// The JSON the command line writes by hand, read back by an independent reader (Qt's): every
// text comes back as it went in, and members come out sorted by name.
#include "JsonText.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

struct TextCase {
    std::string Name;
    std::string Text;
    std::string Json;
};

void PrintTo(const TextCase& c, std::ostream* os)
{
    *os << c.Name;
}

const TextCase kTexts[] = {
    {"Plain", "bus 1 port 2.4", "\"bus 1 port 2.4\""},
    {"Empty", "", "\"\""},
    {"QuoteAndBackslash", "a\"b\\c", "\"a\\\"b\\\\c\""},
    {"ShortEscapes", "\b\f\n\r\t", "\"\\b\\f\\n\\r\\t\""},
    {"OtherControlCharacters", std::string("\x01\x1f\0", 3), "\"\\u0001\\u001f\\u0000\""},
    {"Utf8AsItIs", "port \xc3\xa9", "\"port \xc3\xa9\""},
};

class JsonStringCase : public testing::TestWithParam<TextCase> {};

TEST_P(JsonStringCase, EscapesWhatJsonAsksAndReadsBackTheSame)
{
    const TextCase& c = GetParam();
    const std::string json = JsonString(c.Text);
    EXPECT_EQ(json, c.Json);

    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString("{\"v\":" + json + "}"), &error);
    ASSERT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
    EXPECT_EQ(document.object().value("v").toString().toStdString(), c.Text);
}

INSTANTIATE_TEST_SUITE_P(Texts, JsonStringCase, testing::ValuesIn(kTexts),
                         [](const auto& info) { return info.param.Name; });

TEST(JsonObjectText, SortsMembersByName)
{
    EXPECT_EQ(JsonObject({{"vendor_id", "\"0547\""}, {"class", "\"old\""}, {"index", "3"}}),
              "{\"class\":\"old\",\"index\":3,\"vendor_id\":\"0547\"}");
    EXPECT_EQ(JsonObject({}), "{}");
}

} // namespace
