/*
 * Tracks option agreement separately for the server's side and the client's, and returns the bytes
 * to send instead of sending them. A request marks its side as asked, and receive then settles it
 * as on or off. Indexing by a byte keeps every option inside the 256-entry tables.
 */
#include "link/backends/net/telnet/telnet_options.h"

#include "link/backends/net/telnet/telnet_codec.h"

namespace tq::net::telnet {
namespace {

Reply reply(std::uint8_t verb, std::uint8_t option) {
  return Reply{{kIac, verb, option}, 3};
}

}  // namespace

OptionTable::OptionTable(std::initializer_list<std::uint8_t> server_may,
                         std::initializer_list<std::uint8_t> client_may) {
  for (std::uint8_t option : server_may) server_may_[option] = true;
  for (std::uint8_t option : client_may) client_may_[option] = true;
}

// The permitted options stay, as they belong to the client and not to one connection.
void OptionTable::reset() {
  server_.fill(Side::off);
  client_.fill(Side::off);
  refused_.fill(false);
}

Reply OptionTable::ask_server(std::uint8_t option) {
  if (server_[option] != Side::off) return {};
  server_[option] = Side::asked;
  // Both sides of an option share this flag, so a new request clears an earlier refusal of either.
  refused_[option] = false;
  return reply(kDo, option);
}

Reply OptionTable::offer(std::uint8_t option) {
  if (client_[option] != Side::off) return {};
  client_[option] = Side::asked;
  refused_[option] = false;
  return reply(kWill, option);
}

Reply OptionTable::receive(std::uint8_t verb, std::uint8_t option) {
  const bool about_server = verb == kWill || verb == kWont;
  const bool positive = verb == kWill || verb == kDo;
  Side& side = about_server ? server_[option] : client_[option];
  const bool may = about_server ? server_may_[option] : client_may_[option];
  const std::uint8_t yes = about_server ? kDo : kWill;
  const std::uint8_t no = about_server ? kDont : kWont;

  if (positive) {
    switch (side) {
      case Side::on:
        return {};  // already agreed: an answer would start a loop
      case Side::asked:
        side = Side::on;  // the answer to our own request
        return {};
      case Side::off:
        // The side stays off, so a repeated WILL for an unlisted option gets DONT each time.
        if (!may) return reply(no, option);
        side = Side::on;
        return reply(yes, option);
    }
  }
  switch (side) {
    case Side::off:
      return {};
    case Side::asked:
      // Back to off, so the option can be asked for again; the refusal answers our request and
      // needs no reply.
      side = Side::off;
      refused_[option] = true;
      return {};
    case Side::on:
      side = Side::off;
      return reply(no, option);
  }
  return {};
}

}  // namespace tq::net::telnet
