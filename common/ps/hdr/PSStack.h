// One of the interpreter's three stacks: inline push and pop with
// out-of-line overflow and underflow handling.
#pragma once
#include "PSObject.h"

class PSStack {
public:
    static constexpr int kSpare = 4;
    using Overflow = void (*)(PSStack&, const PSObject&);
    using Underflow = PSObject (*)(PSStack&);
    PSStack(int capacity, int bottom, Overflow overflow, Underflow underflow);
    ~PSStack();
    PSStack(const PSStack&) = delete;
    PSStack& operator=(const PSStack&) = delete;

    void push(const PSObject& o) {
        if (count < capacity) slots[count++] = o;
        else overflow(*this, o);
    }
    PSObject pop() {
        if (count > bottom) return slots[--count];
        return underflow(*this);
    }
    PSObject& top() { return slots[count - 1]; }
    // 0 is the top.
    PSObject& at_depth(int depth) { return slots[count - 1 - depth]; }
    int size() const { return count; }
    bool has_room(int n) const { return count + n <= capacity; }

    PSObject* slots;
    int capacity;
    int bottom;
    int count = 0;
    Overflow overflow;
    Underflow underflow;
};

extern PSStack ps_ostack;  // operands, 500
extern PSStack ps_dstack;  // dictionaries, 500, systemdict and userdict at the bottom
extern PSStack ps_estack;  // execution, 250

// Whether a stack, or a value a running operator holds, refers to a value
// made above `level` (restore refuses then).
bool ps_stacks_hold_above(int level);

// Keeps a value an operator holds while it runs PostScript code out of the
// reach of restore.
class PSPin {
public:
    explicit PSPin(const PSObject& o);
    ~PSPin();
    PSPin(const PSPin&) = delete;
    PSPin& operator=(const PSPin&) = delete;
};
