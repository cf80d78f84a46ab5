// Loader items and value expressions: the body of an object module.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

#include "objfmt/source.h"

namespace objfmt {

// Item bytes. Ranges carry a 12-bit number K in their low nibble and the next byte.
constexpr uint8_t ITEM_END = 0x00;         // 0x00-0x0F
constexpr uint8_t ITEM_BYTES = 0x10;       // 0x10-0x1F: (T & 15) + 1 literal bytes follow
constexpr uint8_t ITEM_SKIP = 0x80;        // 0x80-0x8F + byte: skip K + 1 bytes
constexpr uint8_t ITEM_SEGMENT = 0x90;     // 0x90-0x9F + byte: scratch counter in entry K's segment
constexpr uint8_t ITEM_INVALID = 0xE0;     // 0xE0-0xEF: no item
constexpr uint8_t ITEM_SEGDATA = 0xF0;     // word: data segment number
constexpr uint8_t ITEM_BYTE = 0xF1;        // expression, low byte written
constexpr uint8_t ITEM_BRANCH8 = 0xF2;     // expression, 8-bit displacement written
constexpr uint8_t ITEM_WORD = 0xF3;        // word follows, written unchanged
constexpr uint8_t ITEM_CODE = 0xF4;        // code counter becomes current
constexpr uint8_t ITEM_DATA = 0xF5;        // data counter becomes current
constexpr uint8_t ITEM_ENTRY = 0xF6;       // expression: the program's entry point
constexpr uint8_t ITEM_CODEREL16 = 0xF7;   // word follows: code base + word written
constexpr uint8_t ITEM_DATAREL16 = 0xF8;   // word follows: data base + word written
constexpr uint8_t ITEM_CALLOP = 0xF9;      // the format's call opcode written
constexpr uint8_t ITEM_BRANCH16 = 0xFA;    // expression, 16-bit displacement written
constexpr uint8_t ITEM_UDATAREL16 = 0xFB;  // word follows: udata base + word written
constexpr uint8_t ITEM_FAR = 0xFD;         // expression: value word, then segment word
constexpr uint8_t ITEM_SEGCODE = 0xFE;     // word: code segment number
constexpr uint8_t ITEM_NOP = 0xFF;

// First bytes of value expressions (an item byte 0x20-0x7F or 0xA0-0xDF is itself one).
constexpr uint8_t EXPR_OPERATOR = 0x20;    // + operator code, then one or two operands
constexpr uint8_t EXPR_SMALL = 0x30;       // + c: the constant 0..15
constexpr uint8_t EXPR_NEGATIVE = 0x40;    // + n: the constant -n - 1
constexpr uint8_t EXPR_CONSTANT = 0x50;    // K: the constant K - 2048
constexpr uint8_t EXPR_UNNAMED = 0x60;     // K: unnamed entry K
constexpr uint8_t EXPR_NAMED = 0x70;       // K: named entry K
constexpr uint8_t EXPR_CODEREL = 0xA0;     // K: code base + K
constexpr uint8_t EXPR_DATAREL = 0xB0;     // K: data base + K
constexpr uint8_t EXPR_UDATAREL = 0xC0;    // K: udata base + K
constexpr uint8_t EXPR_NAMED_PLUS = 0xD0;  // K, word: named entry K + word
constexpr uint8_t EXPR_SINGLE = 0xF0;      // 0xF0-0xFF: codes of their own, below
constexpr uint8_t EXPR_SEGDATA = 0xF0;     // data segment number
constexpr uint8_t EXPR_WORD = 0xF3;        // word
constexpr uint8_t EXPR_CODE_WORD = 0xF7;   // code base + word
constexpr uint8_t EXPR_DATA_WORD = 0xF8;   // data base + word
constexpr uint8_t EXPR_UDATA_WORD = 0xFB;  // udata base + word
constexpr uint8_t EXPR_SEGCODE = 0xFE;     // code segment number

// Operator codes (low nibble after EXPR_OPERATOR).
constexpr uint8_t VOP_ADD = 1;
constexpr uint8_t VOP_SUB = 2;
constexpr uint8_t VOP_MUL = 3;
constexpr uint8_t VOP_DIV = 4;
constexpr uint8_t VOP_MOD = 5;
constexpr uint8_t VOP_AND = 6;
constexpr uint8_t VOP_OR = 7;
constexpr uint8_t VOP_XOR = 8;
constexpr uint8_t VOP_SHR = 9;
constexpr uint8_t VOP_SHL = 10;
constexpr uint8_t VOP_NOT = 11;
constexpr uint8_t VOP_NEG = 12;
constexpr uint8_t VOP_HIGH = 13;
constexpr uint8_t VOP_LOW = 14;
constexpr uint8_t VOP_SEGMENT = 15;

constexpr uint16_t SEGMENT_ABSOLUTE = 0xFFFF;

// K = (next byte x 16) + (item byte & 15): 0..4095.
inline uint16_t itemK(uint8_t item, uint8_t next) {
  return static_cast<uint16_t>(next * 16 + (item & 0x0F));
}
// The two bytes that carry K behind a range base (ITEM_SKIP, EXPR_NAMED, ...); k < 4096.
inline void appendK(std::vector<uint8_t>& out, uint8_t base, uint16_t k) {
  out.push_back(static_cast<uint8_t>(base + (k & 0x0F)));
  out.push_back(static_cast<uint8_t>((k >> 4) & 0xFF));
}

// The families of item bytes, as their ranges above.
inline bool isEndItem(uint8_t t) { return t < ITEM_BYTES; }
inline bool isBytesItem(uint8_t t) { return t >= ITEM_BYTES && t < EXPR_OPERATOR; }
inline bool isValueItem(uint8_t t) {  // the item byte starts a value expression
  return (t >= EXPR_OPERATOR && t < ITEM_SKIP) || (t >= EXPR_CODEREL && t < ITEM_INVALID);
}
inline bool isCounterItem(uint8_t t) {
  return t >= ITEM_SKIP && t < EXPR_CODEREL;
}  // skip, segment

inline bool isBinaryOperator(uint8_t op) { return op >= VOP_ADD && op <= VOP_SHL; }

// Link state an expression is evaluated against: the current module's bases and segments
// and its two index tables of resolved {value, segment} pairs.
struct IndexPair {
  uint16_t value;
  uint16_t segment;
};
struct ExprContext {
  uint16_t codeBase = 0;
  uint16_t dataBase = 0;
  uint16_t udataBase = 0;
  uint16_t codeSegment = 0;
  uint16_t dataSegment = 0;
  const IndexPair* named = nullptr;
  uint32_t namedCount = 0;
  const IndexPair* unnamed = nullptr;
  uint32_t unnamedCount = 0;
};

// How an evaluation came out.
enum class [[nodiscard]] ExprResult{
    Ok,
    Bad,      // a code 0xF1..0xFF that is no operand, an index past a table, nesting deeper
              // than EXPR_DEPTH_LIMIT
    Unknown,  // a code from the invalid ranges, or operator 0; badCode set
    Short,    // the file ended inside the expression
};
constexpr int EXPR_DEPTH_LIMIT = 256;  // far beyond what an assembler's 128-byte buffer holds

// Evaluates the expression whose first byte is `first` (already read), reading its operands
// from the source. `segment` is the segment of the item being built: operands set it as they are
// met (the last one decides). Arithmetic wraps at 16 bits. Division by zero gives 0 and the
// remainder by zero the left operand; shift counts of 16 or more (taken unsigned) shift every
// bit out (sign-filling for the right shift).
ExprResult evaluateExpression(ByteSource& source, uint8_t first, const ExprContext& context,
                              uint16_t& value, uint16_t& segment, uint8_t& badCode);

// The operators on 16-bit values, exposed for the assemblers' folding and for tests.
uint16_t applyBinaryOperator(uint8_t op, uint16_t left, uint16_t right);
uint16_t applyUnaryOperator(uint8_t op, uint16_t operand);

}  // namespace objfmt
