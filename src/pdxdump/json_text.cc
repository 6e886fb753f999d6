/*
 * Builds the JSON text shared by pdxdump's reports. Arrays are made from items already encoded,
 * laid out either one per line or all on one line, and slots are written as numbers or as quoted
 * strings.
 */
#include "pdxdump/json_text.h"

#include "bank/bank_layout.h"
#include "pdxdump/bank_check.h"

std::string json_lines(const std::vector<std::string> &items,
                       const char *indent) {
  // An empty array stays on one line. Otherwise each item gets indent plus two spaces, and every
  // item but the last gets a comma.
  if (items.empty()) return "[]";
  std::string text = "[\n";
  for (std::size_t i = 0; i < items.size(); ++i)
    text += indent + std::string("  ") + items[i] +
            (i + 1 < items.size() ? ",\n" : "\n");
  return text + indent + "]";
}

std::string json_inline(const std::vector<std::string> &items) {
  std::string text = "[";
  for (std::size_t i = 0; i < items.size(); ++i)
    text += (i > 0 ? ", " : "") + items[i];
  return text + "]";
}

std::string json_ints(const std::vector<int> &values) {
  std::vector<std::string> items;
  for (int value : values) items.push_back(std::to_string(value));
  return json_inline(items);
}

std::string json_slot(int slot) {
  // Slots past the first table are quoted, since "T:SS" is no JSON number.
  return slot < BANK_SLOT_COUNT ? std::to_string(slot)
                                : "\"" + slot_number(slot) + "\"";
}

std::string json_slots(const std::vector<int> &slots) {
  std::vector<std::string> items;
  for (int slot : slots) items.push_back(json_slot(slot));
  return json_inline(items);
}
