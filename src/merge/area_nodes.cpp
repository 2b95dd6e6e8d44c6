#include "merge/area_nodes.h"

#include <algorithm>

namespace merge {

std::uint16_t area_key_of(const records::InfArea& area) {
    return records::area_key(records::inf_area_number(area));
}

std::string area_text_of(const records::InfArea& area) {
    return records::area_number_text(records::inf_area_number(area));
}

std::string echo_tag_of(const records::InfArea& area) {
    const auto tag = records::inf_area_echo_tag(area);
    return {tag.begin(), std::find(tag.begin(), tag.end(), std::uint8_t{0})};
}

std::string folded(std::string tag) {
    for (char& c : tag) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return tag;
}

std::string folded_tag(const records::InfArea& area) { return folded(echo_tag_of(area)); }

bool same_lookups(const records::InfArea& a, const records::InfArea& b) {
    const auto number_a = records::inf_area_number(a);
    const auto number_b = records::inf_area_number(b);
    for (std::size_t i = 0; i < number_a.size(); ++i) {
        if (number_a[i] != number_b[i]) return false;
        if (number_a[i] == 0) break;
    }
    const auto tag_a = records::inf_area_echo_tag(a);
    const auto tag_b = records::inf_area_echo_tag(b);
    const auto fold = [](std::uint8_t c) { return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c; };
    for (std::size_t i = 0; i < tag_a.size(); ++i) {
        if (fold(tag_a[i]) != fold(tag_b[i])) return false;
        if (tag_a[i] == 0) break;
    }
    return true;
}

void link_node(AreaList& list, std::uint16_t key, const AreaNode& node) {
    list.nodes.emplace(key, node);
    list.by_text[area_text_of(node.area)] = key;
    const std::string tag = folded_tag(node.area);
    if (!tag.empty()) list.by_tag[tag].push_back(key);
}

AreaNode unlink_node(AreaList& list, std::uint16_t key) {
    AreaNode node = std::move(list.nodes.extract(key).mapped());
    list.by_text.erase(area_text_of(node.area));
    const std::string tag = folded_tag(node.area);
    if (tag.empty()) return node;
    std::vector<std::uint16_t>& keys = list.by_tag.at(tag);
    keys.erase(std::find(keys.begin(), keys.end(), key));
    if (keys.empty()) list.by_tag.erase(tag);
    return node;
}

}  // namespace merge
