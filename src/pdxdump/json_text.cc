#include "pdxdump/json_text.h"

std::string json_lines(const std::vector<std::string> &items,
                       const char *indent) {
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
