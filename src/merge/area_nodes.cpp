/*
 * Keeps the node map and its two lookups, by number text and by folded tag, in agreement. Linking
 * and unlinking both derive the lookup entries from the node's own record, so a change to its
 * number or tag belongs between the two calls.
 */
#include "merge/area_nodes.h"

#include <algorithm>

#include "run/paths.h"

namespace merge {

std::uint16_t area_key_of(const records::InfArea& area) {
    return records::area_key(records::inf_area_number(area));
}

std::string area_text_of(const records::InfArea& area) {
    return records::area_number_text(records::inf_area_number(area));
}

// A tag that fills its field without a NUL is taken whole.
std::string echo_tag_of(const records::InfArea& area) {
    const auto tag = records::inf_area_echo_tag(area);
    return {tag.begin(), std::find(tag.begin(), tag.end(), std::uint8_t{0})};
}

std::string folded_tag(const records::InfArea& area) { return run::in_capitals(echo_tag_of(area)); }

bool same_lookups(const records::InfArea& a, const records::InfArea& b) {
    return area_text_of(a) == area_text_of(b) && folded_tag(a) == folded_tag(b);
}

// The key must be free: emplace would keep the old node while the lookups took the new one's
// entries.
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
    // Tag searches read the first key of a found list, so an empty list must not stay.
    if (keys.empty()) list.by_tag.erase(tag);
    return node;
}

}  // namespace merge
