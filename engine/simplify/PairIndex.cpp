// The pair index of the contraction loop: lookups by pair, reuse of removed slots and an
// in-place compaction, so that the loop's edits of the index never allocate.
#include "engine/simplify/PairIndex.h"

#include <cassert>
#include <utility>

#include "platform/core/Exceptions.h"
#include "tools/foundation/HashMap.h"

namespace {

constexpr UINT kSmallest = 101;
// Live slots marked for the compaction; record positions stay below it.
constexpr UINT kPending = 0x80000000u;

UINT indexSizeFor(UINT records) {
    const std::uint64_t wanted = std::uint64_t(records) * 3;
    const UINT size = NextPrime(wanted > 0xFFFFFFFBu ? 0xFFFFFFFBu : UINT(wanted));
    return size < kSmallest ? kSmallest : size;
}

}  // namespace

CPairIndex::CPairIndex() { resize(kSmallest); }

CPairIndex::~CPairIndex() = default;

void CPairIndex::Init(CContractionCost* records, UINT recordCount) {
    if (recordCount >= kPending - 2) AfxThrowInvalidArgException();
    m_records = records;
    m_recordCount = records ? recordCount : 0;
    m_count = 0;
    m_used = 0;
    m_slots.clear();
    resize(indexSizeFor(m_recordCount));
}

void CPairIndex::RemoveAll() {
    m_records = nullptr;
    m_recordCount = 0;
    m_count = 0;
    m_used = 0;
    std::vector<Slot>().swap(m_slots);
    resize(kSmallest);
}

UINT CPairIndex::find(int a, int b) const {
    const UINT tag = tagOf(UINT(a), UINT(b));
    UINT pos = startOf(UINT(a), UINT(b));
    UINT step = 1;
    for (;;) {
        const Slot& s = m_slots[pos];
        if (s.record == kEmpty) return kEmpty;
        if (matches(s, tag, a, b)) return pos;
        pos = next(pos, step);
    }
}

CContractionCost* CPairIndex::Lookup(int a, int b) const {
    if (a > b) std::swap(a, b);
    const UINT pos = find(a, b);
    return pos == kEmpty ? nullptr : m_records + m_slots[pos].record;
}

void CPairIndex::PrefetchRecord(int a, int b) const {
    if (a > b) std::swap(a, b);
    const UINT tag = tagOf(UINT(a), UINT(b));
    UINT pos = startOf(UINT(a), UINT(b));
    UINT step = 1;
    for (;;) {
        const Slot& s = m_slots[pos];
        if (s.record == kEmpty) return;
        if (s.record < kRemoved && s.tag == tag) {
            __builtin_prefetch(m_records + s.record);
            return;
        }
        pos = next(pos, step);
    }
}

int CPairIndex::Insert(CContractionCost* record) {
    if (!record || !m_records || record < m_records || record >= m_records + m_recordCount) {
        assert(!"pair index: a record outside the record array");
        return 0;
    }
    int a = record->a;
    int b = record->b;
    if (a > b) std::swap(a, b);
    const UINT tag = tagOf(UINT(a), UINT(b));
    UINT pos = startOf(UINT(a), UINT(b));
    UINT step = 1;
    UINT reusable = kEmpty;
    for (;;) {
        const Slot& s = m_slots[pos];
        if (s.record == kEmpty) break;
        if (s.record == kRemoved) {
            if (reusable == kEmpty) reusable = pos;
        } else if (matches(s, tag, a, b)) {
            return 0;
        }
        pos = next(pos, step);
    }
    if (reusable != kEmpty) {
        pos = reusable;
    } else {
        ++m_used;
    }
    m_slots[pos] = Slot{tag, UINT(record - m_records)};
    ++m_count;
    const UINT size = UINT(m_slots.size());
    if (m_used >= size / 2) {
        if (m_count >= size / 4)
            resize(NextPrime(size > 0x7FFFFFFFu ? 0xFFFFFFFBu : size * 2));
        else
            compact();
    }
    return 1;
}

CContractionCost* CPairIndex::Remove(int a, int b) {
    if (a > b) std::swap(a, b);
    const UINT pos = find(a, b);
    if (pos == kEmpty) return nullptr;
    Slot& s = m_slots[pos];
    CContractionCost* record = m_records + s.record;
    s.record = kRemoved;
    --m_count;
    return record;
}

UINT CPairIndex::startOfRecord(UINT record) const {
    const CContractionCost& r = m_records[record];
    return r.a < r.b ? startOf(UINT(r.a), UINT(r.b)) : startOf(UINT(r.b), UINT(r.a));
}

void CPairIndex::place(const Slot& entry) {
    UINT pos = startOfRecord(entry.record);
    UINT step = 1;
    while (m_slots[pos].record != kEmpty) pos = next(pos, step);
    m_slots[pos] = entry;
}

void CPairIndex::resize(UINT size) {
    std::vector<Slot> old;
    old.swap(m_slots);
    m_slots.assign(size, Slot{0, kEmpty});
    m_reciprocal = ~std::uint64_t(0) / size + 1;
    for (const Slot& s : old)
        if (s.record < kRemoved) place(s);
    m_used = m_count;
}

void CPairIndex::compact() {
    // Every live pair is marked pending and every removed slot freed. Then each pending
    // pair is taken out and walks its probe path to the first slot that is free or still
    // pending; it takes a pending slot over and the pair that was there walks on. A pair
    // placed this way only ever passed slots that stay occupied, so lookups still find it.
    for (Slot& s : m_slots) {
        if (s.record == kRemoved)
            s.record = kEmpty;
        else if (s.record != kEmpty)
            s.record |= kPending;
    }
    const UINT size = UINT(m_slots.size());
    for (UINT i = 0; i < size; ++i) {
        if (m_slots[i].record == kEmpty || !(m_slots[i].record & kPending)) continue;
        Slot moving = m_slots[i];
        moving.record &= ~kPending;
        m_slots[i].record = kEmpty;
        for (;;) {
            UINT pos = startOfRecord(moving.record);
            UINT step = 1;
            while (m_slots[pos].record != kEmpty && !(m_slots[pos].record & kPending)) pos = next(pos, step);
            Slot& target = m_slots[pos];
            if (target.record == kEmpty) {
                target = moving;
                break;
            }
            Slot displaced = target;
            displaced.record &= ~kPending;
            target = moving;
            moving = displaced;
        }
    }
    m_used = m_count;
}
