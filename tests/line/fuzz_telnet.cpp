// Arbitrary bytes from a server into the Telnet decoder, whole and in pieces: the pieces give
// what the whole gives, buffers stay in their bounds, no more data comes out than went in, and
// the negotiation never agrees to an option we do not want.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "line/telnet.h"

namespace {

constexpr LineSettings line_9600_8n1{9600, 8, Parity::none, StopBits::one, FlowControl::none,
                                     false};

void check(bool holds) {
  if (!holds) {
    std::abort();
  }
}

bool valid(TelnetQ q) { return q >= TelnetQ::no && q <= TelnetQ::want_yes; }

struct Run {
  TelnetSession session;
  std::vector<uint8_t> data;
  std::vector<uint8_t> replies;
};

// Decodes in pieces of piece bytes into a data buffer of data_room bytes, emptying the buffers
// whenever the decoder stops.
void decode(Run &run, const uint8_t *bytes, int32_t count, int32_t piece, int32_t data_room) {
  TelnetOut out{};
  out.count = 0;
  uint8_t data[64];
  int32_t at = 0;
  while (at < count) {
    const int32_t n = count - at < piece ? count - at : piece;
    const TelnetDecodeResult r = telnet_decode(run.session, bytes + at, n, data, data_room, out);
    check(r.consumed >= 0 && r.consumed <= n);
    check(r.data >= 0 && r.data <= data_room && r.data <= r.consumed);
    check(out.count >= 0 && out.count <= telnet_out_capacity);
    check(run.session.sb_count >= 0 && run.session.sb_count <= telnet_sb_capacity);
    run.data.insert(run.data.end(), data, data + r.data);
    run.replies.insert(run.replies.end(), out.bytes.begin(), out.bytes.begin() + out.count);
    // Stopping is only for full buffers, and they are empty now: the next call moves on.
    check(r.consumed == n || r.data == data_room || out.count > telnet_out_capacity - 3);
    out.count = 0;
    at += r.consumed;
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size) {
  if (size < 2 || size > 8192) {
    return 0;
  }
  const bool started = (bytes[0] & 1) != 0;
  const int32_t piece = 1 + (bytes[0] >> 1) % 16;
  const int32_t data_room = 1 + bytes[1] % 64;
  const uint8_t *stream = bytes + 2;
  const auto count = static_cast<int32_t>(size - 2);

  Run whole{}, pieces{};
  for (Run *run : {&whole, &pieces}) {
    telnet_init(run->session);
    if (started) {
      TelnetOut out{};
      check(telnet_start(run->session, out) && out.count == 15);
      TelnetOut setup{};
      check(telnet_com_port_setup(run->session, line_9600_8n1, setup));
    }
  }
  decode(whole, stream, count, count, 64);
  decode(pieces, stream, count, piece, data_room);
  check(whole.data == pieces.data && whole.replies == pieces.replies);
  check(whole.data.size() <= static_cast<size_t>(count));
  check(whole.replies.size() % 3 == 0 && whole.replies.size() <= static_cast<size_t>(count));

  const TelnetSession &s = whole.session;
  check(s.state >= TelnetDecoderState::data && s.state <= TelnetDecoderState::sb_iac);
  check(s.sb_count == pieces.session.sb_count && s.state == pieces.session.state);
  check(s.protocol_errors == pieces.session.protocol_errors);
  for (int32_t option = 0; option < 256; ++option) {
    const TelnetOption &o = s.options[static_cast<size_t>(option)];
    check(valid(o.us.state) && valid(o.him.state));
    const bool ours =
        option == telnet::opt_binary || option == telnet::opt_sga || option == telnet::opt_com_port;
    const bool his = option == telnet::opt_binary || option == telnet::opt_sga;
    check(ours || o.us.state == TelnetQ::no);
    check(his || o.him.state == TelnetQ::no);
  }
  // Every reply is a negotiation, and agrees only to what we want.
  for (size_t i = 0; i < whole.replies.size(); i += 3) {
    const uint8_t verb = whole.replies[i + 1], option = whole.replies[i + 2];
    check(whole.replies[i] == telnet::iac && verb >= telnet::will && verb <= telnet::dont);
    if (verb == telnet::will) {
      check(option == telnet::opt_binary || option == telnet::opt_sga ||
            option == telnet::opt_com_port);
    }
    if (verb == telnet::do_) {
      check(option == telnet::opt_binary || option == telnet::opt_sga);
    }
  }
  const ComCheck c = telnet_check_confirmations(s);
  int32_t outstanding = 0, different = 0;
  for (int32_t i = 0; i < line_setting_count; ++i) {
    const ComSettingCheck &setting = c.settings[static_cast<size_t>(i)];
    check(started || setting.state == ComConfirmation::not_requested);
    outstanding += setting.state == ComConfirmation::outstanding &&
                   !telnet_may_stay_unanswered(s, static_cast<LineSetting>(i));
    different += setting.state == ComConfirmation::different;
  }
  check(c.outstanding == outstanding && c.different == different);
  return 0;
}
