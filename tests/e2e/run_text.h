// The end-to-end helpers under the names the e2e tests have used; they live in
// the test toolkit (support/run_text.h, support/mgx_runner.h, support/packet_*.h).
#pragma once

#include "support/archive_tools.h"
#include "support/files.h"
#include "support/hand_archives.h"
#include "support/mgx_runner.h"
#include "support/packet_builder.h"
#include "support/packet_records.h"
#include "support/run_text.h"

namespace e2e {

using testsupport::contains;
using testsupport::fti_at;
using testsupport::holds;
using testsupport::inf_area_at;
using testsupport::inf_header_of;
using testsupport::joined;
using testsupport::k_console_start;
using testsupport::message_to;
using testsupport::normalised;
using testsupport::on_terminal;
using testsupport::put_packages;
using testsupport::put_stamped_package;
using testsupport::read_merged_package;
using testsupport::replace_after;
using testsupport::set_age;
using testsupport::slice;
using testsupport::small_packet;
using testsupport::stamp_time;
using testsupport::terminal_text;
using testsupport::without_requests;

}  // namespace e2e
