#include <QelBase/QelAttributeVisitor.h>
#include <QelBase/QelEnumeration.h>
#include <QelBase/internal/Escape.h>
#include <QelBase/internal/NestedValues.h>
#include <QelBase/internal/ShowValue.h>
#include <QelBase/internal/SourceClasses.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace QEL_BASE {

namespace {

// The literals of an enumeration by their positions, as a refusal lists them: "its literals are
// EXA, PETA, TERA", or "it has no literals". A host's class gives texts of its own, so each of
// those is quoted, as the names of schemas are: one literal "A, B" and two, "A" and "B", differ.
std::string LiteralsOf(QelEnumeration& holder, const QelEnumeration::LiteralMap& literals) {
  if (literals.empty()) return "it has no literals";
  const bool areOurs = NestedValues::WritesOwnText(holder);
  std::vector<std::pair<int, const std::string*>> byPosition;
  byPosition.reserve(literals.size());
  for (const auto& [text, position] : literals) byPosition.emplace_back(position, &text);
  std::sort(byPosition.begin(), byPosition.end());
  std::string list = "its literals are ";
  for (std::size_t i = 0; i < byPosition.size(); ++i) {
    const std::string& text = *byPosition[i].second;
    list.append(i == 0 ? "" : ", ").append(areOurs ? Escape(text) : Quote(text));
  }
  return list;
}

}  // namespace

QelEnumeration::QelEnumeration() : QelEnumeration(&CopyAs<QelEnumeration>, OwnClass()) {}

QelEnumeration::QelEnumeration(QelCopier copier) : copier_(copier) {}

QelEnumeration::QelEnumeration(QelCopier copier, OwnClass /*claim*/)
    : isOwnClass_(true), copier_(copier) {}

// A class of ours constructs its copies itself, and so sliced copies take the plain copier, as
// they always did. A host's class may leave its copies to this constructor: such a copy takes the
// copier, and copies by it once it proves to be of the source's class. Its literal is a host's
// text either way.
QelEnumeration::QelEnumeration(const QelEnumeration& other) : QelEnumeration() {
  if (!other.isOwnClass_) {
    isOwnClass_ = false;
    const SourceClasses::Number source = SourceClasses::ForCopyOf(other, other.source_);
    if (source != 0) {
      copier_ = other.copier_;
      source_ = source;
    }
  }
  *this = other;
}

QelEnumeration& QelEnumeration::operator=(const QelEnumeration& other) {
  QelAttribute::operator=(other);
  literal_ = other.literal_;
  return *this;
}

QelEnumeration::~QelEnumeration() = default;

std::string QelEnumeration::ToString() {
  return IsPresent() && literal_ != nullptr ? '.' + literal_->first + '.' : AbsenceMark();
}

void QelEnumeration::Accept(QelAttributeVisitor* visitor) {
  if (visitor != nullptr) visitor->VisitQelEnumeration(this);
}

int QelEnumeration::GetQelEnumeration() { return Literal().second; }

std::string QelEnumeration::GetQelEnumerationString() { return Literal().first; }

// The copier makes one of its class, also from a holder of a class derived from it that names no
// copier: a copy that took the copier from that holder is of the class whatever its source. A
// plain enumeration never is.
std::unique_ptr<QelAttribute> QelEnumeration::Clone() const {
  const QelCopier copier = Copier();
  std::unique_ptr<QelAttribute> copy = copier(*this);
  if (isOwnClass_) return copy;
  QelEnumeration* made = SourceClasses::AsHolder(copy.get(), *this);
  if (made != nullptr && !made->isOwnClass_ && made->copier_ == copier &&
      typeid(*made) != typeid(QelEnumeration)) {
    made->source_ = 0;
  }
  return copy;
}

QelCopier QelEnumeration::CopierOfACopy() const {
  return SourceClasses::IsOf(*this, source_) ? copier_ : &CopyAs<QelEnumeration>;
}

void QelEnumeration::SetQelEnumeration(const std::string& literal, const LiteralMap* literals) {
  const auto found = literals->find(literal);
  if (found == literals->end()) {
    throw std::invalid_argument(DescribeHolder(*this) + " has no literal " + Quote(literal) + "; " +
                                LiteralsOf(*this, *literals));
  }
  literal_ = &*found;
  MarkPresent();
}

void QelEnumeration::SetQelEnumeration(int position, const LiteralMap* literals) {
  const auto found = std::find_if(literals->begin(), literals->end(),
                                  [&](const auto& literal) { return literal.second == position; });
  if (found == literals->end()) {
    throw std::invalid_argument(DescribeHolder(*this) + " has no position " +
                                std::to_string(position) + "; " + LiteralsOf(*this, *literals) +
                                ", from position 0");
  }
  literal_ = &*found;
  MarkPresent();
}

void QelEnumeration::FillLiteralMap(LiteralMap& map, std::initializer_list<const char*> literals) {
  int position = 0;
  for (const char* literal : literals) map.emplace(literal, position++);
}

const QelEnumeration::LiteralMap::value_type& QelEnumeration::Literal() {
  if (!IsPresent() || literal_ == nullptr) ThrowHoldsNo("literal");
  return *literal_;
}

}  // namespace QEL_BASE
