/*
 * Checks that the dictionary is stored as two parallel JSON lists and read back by position. The
 * two kinds of bad data end differently: unequal counts log an error and leave it empty, a
 * repeated key throws and keeps what was read so far.
 */
#include "common/serializable_dictionary.h"

#include <gtest/gtest.h>

#include "platform/core/exceptions.h"
#include "platform/core/log.h"
#include "platform/resources/json_archive.h"

namespace {

TEST(SerializableDictionary, StoresAsTwoListsInInsertionOrderAndRestores)
{
    SerializableDictionary<std::string, int32_t> dictionary;
    dictionary.Add("zeta", 1);
    dictionary.Add("alpha", 2);
    // Set on a known key changes the value in place, so zeta stays first and the values read 3,2.
    dictionary.Set("zeta", 3);
    std::string text = Engine::ToJsonText(dictionary);
    EXPECT_EQ(text, R"({"keys":["zeta","alpha"],"values":[3,2]})");

    SerializableDictionary<std::string, int32_t> restored;
    // Reading must replace the old content and not merge into it.
    restored.Add("stale", 9);
    Engine::FromJsonText(restored, text);
    ASSERT_EQ(restored.size(), 2u);
    EXPECT_EQ(*restored.Find("zeta"), 3);
    EXPECT_EQ(restored.begin()->first, "zeta");
    EXPECT_FALSE(restored.Contains("stale"));
}

TEST(SerializableDictionary, CountMismatchLogsOnceAndLeavesItEmpty)
{
    Engine::LogCapture capture;
    SerializableDictionary<int32_t, std::string> dictionary;
    Engine::FromJsonText(dictionary, R"({"keys":[1,2,3],"values":["a","b"]})");
    EXPECT_EQ(dictionary.size(), 0u);
    EXPECT_EQ(capture.Messages(Engine::LogLevel::Error),
              std::vector<std::string>{"键和值的数量不匹配，无法反序列化字典。"});
}

TEST(SerializableDictionary, DuplicateStoredKeyRaisesAfterEarlierPairsWereAdded)
{
    SerializableDictionary<int32_t, std::string> dictionary;
    EXPECT_THROW(Engine::FromJsonText(dictionary, R"({"keys":[1,2,1],"values":["a","b","c"]})"),
                 Engine::ArgumentException);
    // Pairs 1 and 2 went in before the second key 1 threw.
    EXPECT_EQ(dictionary.size(), 2u);
    EXPECT_EQ(*dictionary.Find(2), "b");
}

}  // namespace
