/*
 * Decodes a zlib stream held in memory. InflateZlib checks the two header bytes, then reads blocks
 * until one is marked as the last. One BitReader carries the read position and one Output the
 * decoded bytes through all the blocks, since a copy may reach back into an earlier block.
 * Huffman-coded blocks build a literal and a distance code and pass both to Codes, which turns
 * symbols into bytes and copies. Damaged or short input throws, so no partial result is returned.
 */
#include "core/deblur/inflate.h"

namespace velmo {

namespace {

[[noreturn]] void Damaged() { throw std::runtime_error("the compressed data are damaged"); }

class BitReader {
 public:
  BitReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  // The next `count` bits (up to 16), least significant first.
  unsigned Bits(int count) {
    // A byte is fetched only when bit_ is 0, so at_ already points past the byte in use. A count
    // of 0 reads nothing and returns 0, which length and distance symbols without extra bits rely
    // on.
    unsigned value = 0;
    for (int i = 0; i < count; ++i) {
      if (bit_ == 0) {
        if (at_ >= size_) throw std::runtime_error("the compressed data are cut short");
        byte_ = data_[at_++];
      }
      value |= static_cast<unsigned>((byte_ >> bit_) & 1u) << i;
      bit_ = (bit_ + 1) & 7;
    }
    return value;
  }
  // Drops the unread bits of the current byte. Byte ignores bit_, so this must come before it when
  // bits are pending.
  void SkipToByte() { bit_ = 0; }
  uint8_t Byte() {
    if (at_ >= size_) throw std::runtime_error("the compressed data are cut short");
    return data_[at_++];
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
  uint8_t byte_ = 0;
  int bit_ = 0;
};

// A canonical Huffman code: the number of codes of each length and the symbols in code order.
struct Huffman {
  int counts[16] = {};
  std::vector<int> symbols;
};

// Sorts the symbols by code length and then by value, the order in which canonical codes are given
// out. Lengths must be 0 to 15, where 0 marks an unused symbol. Lengths {2, 1, 2} give the offsets
// 0 for length 1 and 1 for length 2, and so the symbols {1, 0, 2} with the codes 0, 10 and 11.
Huffman MakeHuffman(const int* lengths, int n) {
  Huffman h;
  for (int i = 0; i < n; ++i) ++h.counts[lengths[i]];
  h.counts[0] = 0;
  int offsets[16] = {};
  int left = 1;
  for (int len = 1; len < 16; ++len) {
    // left counts the codes of this length still free. A code that leaves some free is accepted
    // here; Decode throws when it meets an unassigned one.
    left = 2 * left - h.counts[len];
    if (left < 0) Damaged();  // more codes than the lengths allow
    offsets[len] = (len == 1 ? 0 : offsets[len - 1] + h.counts[len - 1]);
  }
  h.symbols.assign(static_cast<size_t>(n), 0);
  for (int i = 0; i < n; ++i) {
    if (lengths[i] != 0) h.symbols[static_cast<size_t>(offsets[lengths[i]]++)] = i;
  }
  return h;
}

// Reads a code bit by bit, highest bit first; first is the lowest code of the current length and
// index the place of its symbol. For the symbols {1, 0, 2} and the bits 1, 1: code 1 is not below
// the count 1, so index becomes 1 and first 2; then code is 3, and 1 + 3 - 2 picks symbols[2].
int Decode(BitReader& in, const Huffman& h) {
  int code = 0;
  int first = 0;
  int index = 0;
  for (int len = 1; len < 16; ++len) {
    code |= static_cast<int>(in.Bits(1));
    const int count = h.counts[len];
    if (code - first < count) return h.symbols[static_cast<size_t>(index + code - first)];
    index += count;
    first = (first + count) << 1;
    code <<= 1;
  }
  Damaged();
}

constexpr int kLengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                 31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr int kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                  2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr int kDistanceBase[30] = {1,    2,    3,    4,    5,    7,     9,     13,    17,  25,
                                   33,   49,   65,   97,   129,  193,   257,   385,   513, 769,
                                   1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr int kDistanceExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                    6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

class Output {
 public:
  explicit Output(size_t expected) : limit_(expected) { bytes_.reserve(expected); }
  void Put(uint8_t b) {
    if (bytes_.size() >= limit_) Damaged();
    bytes_.push_back(b);
  }
  void Copy(size_t distance, int length) {
    if (distance > bytes_.size()) Damaged();
    // The size grows with each Put, so the source advances too and may reach bytes this copy has
    // just written: distance 1 with length 5 repeats the last byte five times.
    for (int i = 0; i < length; ++i) Put(bytes_[bytes_.size() - distance]);
  }
  std::vector<uint8_t> Take() {
    if (bytes_.size() != limit_) throw std::runtime_error("the compressed data are cut short");
    return std::move(bytes_);
  }

 private:
  size_t limit_;
  std::vector<uint8_t> bytes_;
};

void Codes(BitReader& in, Output& out, const Huffman& literals, const Huffman& distances) {
  for (;;) {
    const int symbol = Decode(in, literals);
    if (symbol < 256) {
      out.Put(static_cast<uint8_t>(symbol));
    } else if (symbol == 256) {
      return;
    } else {
      const int l = symbol - 257;
      if (l >= 29) Damaged();
      // Symbol 265 gives l = 8, base 11 and one extra bit, so a length of 11 or 12. These bits
      // precede the distance code in the stream, so the order of the reads matters.
      const int length = kLengthBase[l] + static_cast<int>(in.Bits(kLengthExtra[l]));
      const int d = Decode(in, distances);
      if (d >= 30) Damaged();
      const size_t distance =
          static_cast<size_t>(kDistanceBase[d]) + in.Bits(kDistanceExtra[d]);
      out.Copy(distance, length);
    }
  }
}

void FixedBlock(BitReader& in, Output& out) {
  int lengths[288];
  for (int i = 0; i < 144; ++i) lengths[i] = 8;
  for (int i = 144; i < 256; ++i) lengths[i] = 9;
  for (int i = 256; i < 280; ++i) lengths[i] = 7;
  for (int i = 280; i < 288; ++i) lengths[i] = 8;
  int distance[30];
  for (int& l : distance) l = 5;
  Codes(in, out, MakeHuffman(lengths, 288), MakeHuffman(distance, 30));
}

void DynamicBlock(BitReader& in, Output& out) {
  const int literalCount = static_cast<int>(in.Bits(5)) + 257;
  const int distanceCount = static_cast<int>(in.Bits(5)) + 1;
  const int codeCount = static_cast<int>(in.Bits(4)) + 4;
  if (literalCount > 286 || distanceCount > 30) Damaged();
  static constexpr int kOrder[19] = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                     11, 4,  12, 3, 13, 2, 14, 1, 15};
  int codeLengths[19] = {};
  for (int i = 0; i < codeCount; ++i) codeLengths[kOrder[i]] = static_cast<int>(in.Bits(3));
  const Huffman lengthCode = MakeHuffman(codeLengths, 19);
  int lengths[286 + 30] = {};
  const int total = literalCount + distanceCount;
  // Literal and distance lengths form one sequence, so a repeat may run from the first set into
  // the second; they are split only after the loop.
  for (int i = 0; i < total;) {
    const int symbol = Decode(in, lengthCode);
    if (symbol < 16) {
      lengths[i++] = symbol;
      continue;
    }
    int repeat = 0;
    int value = 0;
    if (symbol == 16) {
      if (i == 0) Damaged();
      value = lengths[i - 1];
      repeat = 3 + static_cast<int>(in.Bits(2));
    } else if (symbol == 17) {
      repeat = 3 + static_cast<int>(in.Bits(3));
    } else {
      repeat = 11 + static_cast<int>(in.Bits(7));
    }
    if (i + repeat > total) Damaged();
    while (repeat-- > 0) lengths[i++] = value;
  }
  if (lengths[256] == 0) Damaged();  // no end-of-block code
  Codes(in, out, MakeHuffman(lengths, literalCount),
        MakeHuffman(lengths + literalCount, distanceCount));
}

}  // namespace

std::vector<uint8_t> InflateZlib(const uint8_t* data, size_t size, size_t expected) {
  // The bytes 0x78 0x9c pass: method 8, window size 7, 0x789c = 30876 = 31 * 996, and the preset
  // dictionary bit 0x20 is clear.
  if (size < 2 || (data[0] & 0x0f) != 8 || (data[0] >> 4) > 7 ||
      ((data[0] << 8) | data[1]) % 31 != 0 || (data[1] & 0x20) != 0) {
    Damaged();
  }
  BitReader in(data + 2, size - 2);
  Output out(expected);
  bool last = false;
  while (!last) {
    last = in.Bits(1) != 0;
    const unsigned type = in.Bits(2);
    if (type == 0) {
      in.SkipToByte();
      unsigned header[4];
      for (unsigned& b : header) b = in.Byte();
      const unsigned length = header[0] | (header[1] << 8);
      const unsigned complement = header[2] | (header[3] << 8);
      if ((length ^ 0xffffu) != complement) Damaged();
      for (unsigned i = 0; i < length; ++i) out.Put(in.Byte());
    } else if (type == 1) {
      FixedBlock(in, out);
    } else if (type == 2) {
      DynamicBlock(in, out);
    } else {
      Damaged();
    }
  }
  return out.Take();
}

}  // namespace velmo
