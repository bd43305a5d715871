#pragma once
// SerializableDictionary<TKey, TValue>: a dictionary that the engine's
// serializer can store, as two parallel lists `keys` and `values` (index i
// of one pairs with index i of the other). The dictionary itself is the
// live data; the lists are only its stored form, refreshed just before
// storing and read back just after restoring.
//
// Iteration follows insertion order, which is also the stored order.
// Threading: main thread only.

#include <vector>

#include "platform/core/insertion_ordered_map.h"
#include "platform/core/log.h"
#include "platform/resources/archive.h"

template <class TKey, class TValue>
class SerializableDictionary : public Engine::InsertionOrderedMap<TKey, TValue> {
public:
    // Stores or restores the dictionary through its two lists.
    void Serialize(Engine::Archive& archive)
    {
        if (!archive.IsReading()) OnBeforeSerialize();
        Engine::Field(archive, "keys", keys);
        Engine::Field(archive, "values", values);
        if (archive.IsReading()) OnAfterDeserialize();
    }

    // Refreshes the stored lists from the dictionary.
    void OnBeforeSerialize()
    {
        keys.clear();
        values.clear();
        for (const auto& [key, value] : *this) {
            keys.push_back(key);
            values.push_back(value);
        }
    }

    // Rebuilds the dictionary from the stored lists. Mismatched counts log
    // an error and leave it empty; a repeated key throws the duplicate-key
    // error after the pairs before it were added.
    void OnAfterDeserialize()
    {
        this->Clear();
        if (keys.size() != values.size()) {
            Engine::Log::Error("键和值的数量不匹配，无法反序列化字典。");
            return;
        }
        for (size_t i = 0; i < keys.size(); ++i) {
            this->Add(keys[i], values[i]);
        }
    }

private:
    std::vector<TKey> keys;
    std::vector<TValue> values;
};
