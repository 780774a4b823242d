#include "base/messages.h"

namespace dscc {

namespace {

// The limits in the "maximum number of ..." words are the usable sizes of
// the tables they name; the message table test compares them with the
// constants of those tables.
constexpr MessageEntry entries[] = {
#define DSCC_MESSAGE(name, number, kind, words, ...) {number, MessageKind::kind, words, #name},
#include "base/messages.def"
#undef DSCC_MESSAGE
};

}  // namespace

std::span<const MessageEntry> message_table() { return entries; }

const MessageEntry& entry_of(MessageId id) { return entries[static_cast<size_t>(id)]; }

}  // namespace dscc
