// The text form as the writer makes it: values formatted so the parser reads them back
// to the same values, blocks with their kind and order index, and the writer, which turns
// a root and the components it nests into blocks. The parser is in StreamingParser.cpp,
// the reader in StreamingReader.cpp.
#include "StreamingInternal.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace host {

// ---- formatting ------------------------------------------------------------------------------

namespace streaming {

bool IsPrintableAscii(Char c) { return c >= 32 && c <= 126; }

String QuoteString(const String& s) {
    if (s.empty()) return L"''";
    String out;
    bool inQuote = false;
    for (Char c : s) {
        if (IsPrintableAscii(c)) {
            if (!inQuote) out += L'\'';
            inQuote = true;
            if (c == L'\'') out += L'\'';
            out += c;
        } else {
            if (inQuote) out += L'\'';
            inQuote = false;
            out += L'#';
            out += IntToStr(static_cast<std::int64_t>(static_cast<std::uint32_t>(c)));
        }
    }
    if (inQuote) out += L'\'';
    return out;
}

String Shorten(const String& s) {
    constexpr size_t kMax = 40;
    String out;
    for (Char c : s) {
        if (out.size() >= kMax) {
            out += L"...";
            break;
        }
        if (c == L'\r' || c == L'\n' || c == L'\t') {
            if (out.empty() || out.back() != L' ') out += L' ';
        } else if (IsPrintableAscii(c) || static_cast<std::uint32_t>(c) > 160) {
            out += c;
        } else {
            out += L'#' + IntToStr(static_cast<std::int64_t>(static_cast<std::uint32_t>(c)));
        }
    }
    return out;
}

String FloatText(double value, TValue::TFloatType type) {
    // Values no digits can write are words the parser knows in their place.
    if (std::isnan(value)) return L"NAN";
    if (std::isinf(value)) return value < 0 ? L"-INF" : L"INF";
    char digits[64];
    auto result = type == TValue::ftSingle ? std::to_chars(digits, digits + sizeof digits, static_cast<float>(value))
                                           : std::to_chars(digits, digits + sizeof digits, value);
    String out;
    bool marked = false;  // holds a point or an exponent, so it reads as a floating-point value
    for (const char* p = digits; p != result.ptr; ++p) {
        if (*p == 'e') {  // 1E21 and 1E-6 rather than 1e+21 and 1e-06
            out += L'E';
            marked = true;
            if (p[1] == '+' || p[1] == '-') ++p;
            if (*p == '-') out += L'-';
            while (p + 2 < result.ptr && p[1] == '0') ++p;
        } else {
            if (*p == '.') marked = true;
            out += static_cast<Char>(*p);
        }
    }
    switch (type) {
    case TValue::ftExtended:
        if (!marked) out += L".0";
        break;
    case TValue::ftSingle: out += L's'; break;
    case TValue::ftCurrency: out += L'c'; break;
    case TValue::ftDate: out += L'd'; break;
    }
    return out;
}

}  // namespace streaming

using namespace streaming;

namespace {

const Char* const kHexDigits = L"0123456789ABCDEF";
constexpr size_t kBytesPerLine = 32;

void Newline(String& out, int indent) {
    out += L"\r\n";
    out.append(static_cast<size_t>(std::max(indent, 0)), L' ');
}

void AppendValue(String& out, const TValue& v, int indent);

void AppendProps(String& out, const std::vector<TPropValue>& props, int indent) {
    for (const TPropValue& p : props) {
        Newline(out, indent);
        out += p.Name;
        out += L" = ";
        AppendValue(out, p.Value, indent);
    }
}

void AppendValue(String& out, const TValue& v, int indent) {
    switch (v.Kind) {
    case TValue::vkInteger: out += IntToStr(v.Int); break;
    case TValue::vkFloat: out += FloatText(v.Float, v.FloatType); break;
    case TValue::vkIdent: out += v.Text; break;
    case TValue::vkString: out += QuoteString(v.Text); break;
    case TValue::vkSet:
        out += L'[';
        for (size_t i = 0; i < v.Items.size(); ++i) {
            if (i) out += L", ";
            out += v.Items[i].Text;
        }
        out += L']';
        break;
    case TValue::vkBinary:
        out += L'{';
        for (size_t i = 0; i < v.Bytes.size(); ++i) {
            if (i % kBytesPerLine == 0) Newline(out, indent + 2);
            out += kHexDigits[v.Bytes[i] >> 4];
            out += kHexDigits[v.Bytes[i] & 15];
        }
        out += L'}';
        break;
    case TValue::vkList:
        out += L'(';
        for (const TValue& item : v.Items) {
            Newline(out, indent + 2);
            AppendValue(out, item, indent + 2);
        }
        out += L')';
        break;
    case TValue::vkCollection:
        out += L'<';
        for (const auto& item : v.Collection) {
            Newline(out, indent + 2);
            out += L"item";
            AppendProps(out, item, indent + 4);
            Newline(out, indent + 2);
            out += L"end";
        }
        out += L'>';
        break;
    }
}

const Char* Keyword(TObjectText::TBlockKind kind) {
    switch (kind) {
    case TObjectText::bkInherited: return L"inherited ";
    case TObjectText::bkInline: return L"inline ";
    case TObjectText::bkObject: break;
    }
    return L"object ";
}

void AppendObject(String& out, const TObjectText& o, int indent) {
    out.append(static_cast<size_t>(indent), L' ');
    out += Keyword(o.Kind);
    if (!o.Name.empty()) {
        out += o.Name;
        out += L": ";
    }
    out += o.ClassName;
    if (o.Order >= 0) out += L" [" + IntToStr(o.Order) + L"]";
    AppendProps(out, o.Props, indent + 2);
    out += L"\r\n";
    for (const TObjectText& child : o.Children) AppendObject(out, child, indent + 2);
    out.append(static_cast<size_t>(indent), L' ');
    out += L"end\r\n";
}

}  // namespace

String ValueToText(const TValue& value, int indent) {
    String out;
    AppendValue(out, value, indent);
    return out;
}

String DescribeValue(const TValue& v) {
    if (v.Kind == TValue::vkBinary) return L"{...}";
    // Identifiers, numbers and sets whole, as written; a long string or list shortened.
    if (v.Kind == TValue::vkIdent || v.Kind == TValue::vkInteger || v.Kind == TValue::vkFloat ||
        v.Kind == TValue::vkSet)
        return ValueToText(v);
    if (v.Kind == TValue::vkString) return Shorten(QuoteString(v.Text));
    return Shorten(ValueToText(v));
}

String FormTextToString(const TObjectText& form) {
    String out;
    AppendObject(out, form, 0);
    return out;
}

// ---- writer --------------------------------------------------------------------------------------

namespace {

constexpr int kMaxObjectDepth = 8;  // nested objects within one component (Font inside a control)

// The root being written on this thread, for the names of references.
thread_local const TComponent* tWritingRoot = nullptr;

class TWritingRoot {
public:
    explicit TWritingRoot(const TComponent* root) : FOld(tWritingRoot) { tWritingRoot = root; }
    ~TWritingRoot() { tWritingRoot = FOld; }
    TWritingRoot(const TWritingRoot&) = delete;
    TWritingRoot& operator=(const TWritingRoot&) = delete;

private:
    const TComponent* FOld;
};

void CollectProps(const TPersistent* obj, const String& prefix, int depth, std::vector<TPropValue>& out) {
    const TClassInfo* info = ClassInfoOf(obj);
    if (!info) return;
    for (const TPropInfo* p : info->Properties()) {
        if (!p->IsStored(obj)) continue;
        if (p->Kind() == tkClass) {
            const TPersistent* nested = p->NestedObject(obj);
            if (auto* c = dynamic_cast<const TCollection*>(nested)) {
                out.push_back(TPropValue{prefix + p->Name(), WriteCollection(*c)});
                continue;
            }
            if (nested && nested != obj && depth < kMaxObjectDepth)
                CollectProps(nested, prefix + p->Name() + L".", depth + 1, out);
            continue;
        }
        std::optional<TValue> v = p->GetValue(obj);
        if (!v) continue;
        TPropValue pv;
        pv.Name = prefix + p->Name();
        pv.Value = std::move(*v);
        out.push_back(std::move(pv));
    }
}

bool IsFrame(const TComponent* c) { return c->ComponentState().Contains(csInline); }

// Where a component takes its order index: among the child controls of its parent, or
// among the components of its owner that have no parent.
TComponent* OrderParent(const TComponent* c) { return c->HasParent() ? c->GetParentComponent() : c->Owner(); }

struct TChildBlock {
    TComponent* Component;
    bool Inherited;
    std::pair<TComponent*, bool> List;  // order parent, and whether the list is of controls
    int Place;
};

// Order indexes for the children of one block, where the reader needs them. Without
// components of an ancestor, blocks come in the order of their lists and the reader,
// appending each new component, gives the same order. A list that holds components of an
// ancestor starts out, when read, in the order of a new instance, which may differ: its
// blocks come in the list's order, each with its place, so that the reader, moving each
// component to its place in turn, rebuilds the list whatever order it started in.
void OrderChildren(std::vector<TChildBlock>& children) {
    std::vector<std::pair<TComponent*, bool>> listsWithAncestor, lists;
    for (TChildBlock& ch : children) {
        TComponent* parent = OrderParent(ch.Component);
        ch.List = {parent, ch.Component->HasParent()};
        ch.Place = parent ? parent->ChildOrder(ch.Component) : -1;
        if (std::find(lists.begin(), lists.end(), ch.List) == lists.end()) lists.push_back(ch.List);
        if (ch.Inherited) listsWithAncestor.push_back(ch.List);
    }
    auto listIndex = [&](const TChildBlock& ch) { return std::find(lists.begin(), lists.end(), ch.List) - lists.begin(); };
    std::stable_sort(children.begin(), children.end(), [&](const TChildBlock& a, const TChildBlock& b) {
        auto la = listIndex(a), lb = listIndex(b);
        return la != lb ? la < lb : a.Place < b.Place;
    });
    for (TChildBlock& ch : children)
        if (std::find(listsWithAncestor.begin(), listsWithAncestor.end(), ch.List) == listsWithAncestor.end()) ch.Place = -1;
}

// The block of c and of what it nests. Inside a frame (context, the innermost frame
// around c, else the root), the components the frame owns are written as inherited
// blocks, and those the root owns as blocks of their own kind.
TObjectText ObjectOf(TComponent* c, TComponent* root, TComponent* context, bool inherited) {
    TObjectText t;
    if (inherited) t.Kind = TObjectText::bkInherited;
    else if (c != root && IsFrame(c)) t.Kind = TObjectText::bkInline;
    t.Name = c->Name();
    t.ClassName = c->ClassName();
    t.Props = WriteProperties(c);
    if (c != root && IsFrame(c)) context = c;

    std::vector<TChildBlock> children;
    bool ancestors = false;
    auto collect = [&](bool ofContext) {
        return [&, ofContext](TComponent* child) {
            if (!child || child == c) return;
            bool inheritedChild = ofContext || child->ComponentState().Contains(csAncestor);
            ancestors = ancestors || inheritedChild;
            children.push_back({child, inheritedChild, {}, -1});
        };
    };
    if (context != root) c->GetChildren(collect(true), context);
    c->GetChildren(collect(false), root);
    if (ancestors) OrderChildren(children);
    for (const TChildBlock& ch : children) {
        t.Children.push_back(ObjectOf(ch.Component, root, context, ch.Inherited));
        t.Children.back().Order = ch.Place;
    }
    return t;
}

bool IsReadRoot(const TComponent* c) { return !c->Name().empty() && FindReadRoot(c->Name()) == c; }

}  // namespace

String ReferenceName(const TComponent* c) {
    if (!c) return String();
    const TComponent* root = tWritingRoot;
    String path = c->Name();
    if (!root || c == root) return path;
    // Up the owners to the root written (a path relative to it) or to the root that c
    // belongs to: one read before, or one the application owns (whose owner has no name).
    for (const TComponent* x = c; !IsReadRoot(x);) {
        const TComponent* owner = x->Owner();
        if (!owner || owner == root || owner->Name().empty()) break;
        path = owner->Name() + L"." + path;
        x = owner;
    }
    return path;
}

std::vector<TPropValue> WriteProperties(const TPersistent* obj) {
    std::vector<TPropValue> out;
    if (obj) CollectProps(obj, String(), 0, out);
    return out;
}

TObjectText ComponentToObjectText(TComponent* root) {
    if (!root) throw EInvalidOperation(L"No component to write");
    TWritingRoot writing(root);
    TObjectText form = ObjectOf(root, root, root, false);
    // A root with components of its class's own is written as an inherited form.
    for (const TObjectText& child : form.Children)
        if (child.Kind == TObjectText::bkInherited) form.Kind = TObjectText::bkInherited;
    return form;
}

String ComponentToText(TComponent* root) { return FormTextToString(ComponentToObjectText(root)); }

void WriteComponent(TStream& stream, TComponent* root) {
    std::string bytes = ToUtf8(ComponentToText(root));
    stream.WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
}

}  // namespace host
