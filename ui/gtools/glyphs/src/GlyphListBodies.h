// The template bodies of the glyph lists, for the sources that instantiate
// them: every element class must be complete here.
#pragma once
#include <algorithm>

#include "GlyphList.h"

template <class P, class Tr>
GlyphList<P, Tr>::GlyphList(QORIStream& in) : QORObject(in) {
    int n = 0;
    if (!read_collection_count<Tr>(in, n)) return;
    for (int i = 0; i < n; ++i) {
        P* element = nullptr;
        Tr::read(in, element);
        if (in.error() != 0) return;
        this->push_back(element);
    }
    // Stored last to first.
    std::reverse(this->begin(), this->end());
}

template <class P, class Tr>
void GlyphList<P, Tr>::storer(QOROStream& out) const {
    QORObject::storer(out);
    out << static_cast<int>(this->size());
    for (auto it = this->rbegin(); it != this->rend(); ++it) Tr::write(out, *it);
}

template <class P, class Tr>
void GlyphList<P, Tr>::print_on(QOROStream& out) const {
    qor_write_plain(out, "EDListBase size = ");
    out << static_cast<int>(this->size());
    qor_write_plain(out, "\n{\n");
    int i = 0;
    for (const P* element : *this) {
        qor_write_plain(out, "Member (");
        out << i++;
        qor_write_plain(out, ") ");
        Tr::print(out, element);
        qor_write_plain(out, "\n");
    }
    qor_write_plain(out, "}\n");
}
