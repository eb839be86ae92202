// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct JsonMember;

// A JSON value as the stations' messages hold them. Strings are valid UTF-8 without NUL, so any
// text read here can go to the database and the browser as it is.
struct JsonValue {
  enum class Type { Null, Bool, Number, String, Array, Object };
  Type type = Type::Null;
  bool boolean = false;
  double number = 0;
  std::string text;
  std::vector<JsonValue> items;
  std::vector<JsonMember> members;

  // The member named `key` of an object, nullptr when missing or when this is no object.
  const JsonValue* Member(std::string_view key) const;
};

struct JsonMember {
  std::string name;
  JsonValue value;
};

// The value of `json`, or none with the reason in `refusal`: not JSON, nested deeper than a
// station writes, a string that is no UTF-8 or holds NUL.
std::optional<JsonValue> ReadJson(std::string_view json, std::string& refusal);

// Whether `text` is valid UTF-8 without NUL.
bool IsCleanUtf8(std::string_view text);
