// The nodes of the area list with the lookups beside them kept in step, and
// what a node's record tells: its key, its number text and its echo tag.
#pragma once

#include <cstdint>
#include <string>

#include "merge/merge_state.h"
#include "records/inf_records.h"

namespace merge {

// The area key of a record's number.
std::uint16_t area_key_of(const records::InfArea& area);
// A record's area-number text up to its NUL.
std::string area_text_of(const records::InfArea& area);
// A record's echo tag up to its NUL, as written.
std::string echo_tag_of(const records::InfArea& area);
// A record's echo tag with a to z folded to A to Z, the form in which tags are compared.
std::string folded_tag(const records::InfArea& area);

// Whether two records give the same number text and the same echo tag, so
// that one may replace the other without touching the lookups.
bool same_lookups(const records::InfArea& a, const records::InfArea& b);

// Puts `node` into the list at `key`, which no node holds, and into both lookups.
void link_node(AreaList& list, std::uint16_t key, const AreaNode& node);
// Takes the node at `key` out of the list and both lookups.
AreaNode unlink_node(AreaList& list, std::uint16_t key);

}  // namespace merge
