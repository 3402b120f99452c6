#include "Approval.h"

#include "ClassDescriptor.h"
#include "ClassManager.h"
#include "QORIStream.h"
#include "QOROStream.h"

QOR_DEFINE_CLASS(Approval, "QORObject", -1)

Approval::Approval(QORIStream& in) : QORObject(in) {
    if (in.version() == 0) return;  // today's date, not approved
    int flag = 0;
    in >> flag;
    approved = flag != 0;
    user = QORString(in);
    date = QORDate(in);
}

void Approval::storer(QOROStream& out) const {
    QORObject::storer(out);
    out << (approved ? 1 : 0);
    user.storer(out);
    date.storer(out);
}
