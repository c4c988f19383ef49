/*
 * Moves values between JSON and C++ objects, using field lists that types register once. ParseJson
 * builds a document, TypeInfo matches its keys to fields along the chain of base types, and each
 * field reads, writes or copies its own value. A context travels through every call: when reading
 * it tracks the path to the current value and collects messages, so one bad value is reported and
 * the rest still load. The registry behind TypeRegistry is shared by the whole process and has to
 * hold a type's base before that type is first used.
 */
#include "engine/data/Reflect.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <unordered_map>

#include <cxxabi.h>

#include "engine/core/FloatText.h"
#include "engine/core/Log.h"
#include "engine/core/Math.h"

namespace th {

// ---------------------------------------------------------------- contexts

Object* ReadContext::ResolveReference(const std::string&, const RefKind&) {
    // With nothing to search, no reference can be found here, and ReadRef reports each one that is
    // not null as an error.
    return nullptr;
}

SceneObject* ReadContext::ResolveObjectPath(const std::string&) {
    return nullptr;
}

// The brackets are stored with the index because PathString looks for them when it places
// separators.
void ReadContext::PushIndex(std::size_t i) {
    // Built piecewise: GCC 12 at -O3 warns (wrongly) on "[" + to_string(i) + "]".
    std::string s(1, '[');
    s += std::to_string(i);
    s += ']';
    path_.push_back(std::move(s));
}

// Segments are joined with '/', except before an index: "items", "[2]" and "name" give
// "items[2]/name".
std::string ReadContext::PathString() const {
    std::string s;
    for (const auto& seg : path_) {
        if (!s.empty() && seg.front() != '[') s += '/';
        s += seg;
    }
    return s.empty() ? std::string("(root)") : s;
}

void ReadContext::Error(std::string_view expected, const Json& got) {
    std::string shown = detail::JsonPreview(got, 60);
    // Text longer than 60 characters becomes 57 plus three dots, so the message shows 60 at most.
    if (shown.size() > 60) shown = shown.substr(0, 57) + "...";
    ErrorText(expected, shown);
}

void ReadContext::ErrorException(const std::exception& e) {
    ErrorText("a readable value", detail::ExceptionText(e));
}

// Error and ErrorException end here too. An error is logged, kept in messages_ and counted, while
// Warning does the first two and leaves the count alone.
void ReadContext::ErrorText(std::string_view expected, std::string_view got) {
    std::string msg = (file_.empty() ? std::string("json") : file_) + ": " + PathString() + ": expected " +
                      std::string(expected) + ", got " + std::string(got);
    Log::Error(msg);
    messages_.push_back(std::move(msg));
    ++errors_;
}

void ReadContext::Warning(std::string_view text) {
    std::string msg = (file_.empty() ? std::string("json") : file_) + ": " + PathString() + ": " + std::string(text);
    Log::Warning(msg);
    messages_.push_back(std::move(msg));
}

// An asset is written as its path, or as its name if it has no path. A component is written as the
// object it sits on, so a reader has to know the component type from elsewhere, as ReadRef does
// from its RefKind.
Json WriteContext::Reference(const Object* target) {
    if (!target) return nullptr;
    if (auto* a = dynamic_cast<const Asset*>(target)) return a->assetPath().empty() ? a->name() : a->assetPath();
    if (auto* o = dynamic_cast<const SceneObject*>(target)) return detail::ObjectReferenceText(*o);
    if (auto* c = dynamic_cast<const Component*>(target)) return detail::ObjectReferenceText(c->object());
    return target->name();
}

namespace {

// Builds the document as the library's own DOM reader does, but stops at
// kMaxJsonDepth, and keeps the first error instead of throwing it.
class DepthLimitedSax {
public:
    using Dom = nlohmann::detail::json_sax_dom_parser<Json>;
    // The false turns off exceptions in the library's parser. It fills `root` in place, so `root`
    // must outlive this object.
    explicit DepthLimitedSax(Json& root) : dom_(root, false) {}

    bool null() { return dom_.null(); }
    bool boolean(bool v) { return dom_.boolean(v); }
    bool number_integer(Json::number_integer_t v) { return dom_.number_integer(v); }
    bool number_unsigned(Json::number_unsigned_t v) { return dom_.number_unsigned(v); }
    bool number_float(Json::number_float_t v, const Json::string_t& s) { return dom_.number_float(v, s); }
    bool string(Json::string_t& v) { return dom_.string(v); }
    bool binary(Json::binary_t& v) { return dom_.binary(v); }
    // Enter comes first, so the DOM never receives a container beyond the limit.
    bool start_object(std::size_t n) { return Enter() && dom_.start_object(n); }
    bool key(Json::string_t& k) { return dom_.key(k); }
    bool end_object() {
        --depth_;
        return dom_.end_object();
    }
    bool start_array(std::size_t n) { return Enter() && dom_.start_array(n); }
    bool end_array() {
        --depth_;
        return dom_.end_array();
    }
    // The library calls this for bad syntax, and also for a number that a double cannot hold,
    // which is not a Json::parse_error. ParseJson needs the difference because only the syntax
    // message carries its own line and column. Returning false ends the parse.
    bool parse_error(std::size_t position, const std::string& token, const nlohmann::detail::exception& e) {
        position_ = position;
        token_ = token;
        isParseError_ = dynamic_cast<const Json::parse_error*>(&e) != nullptr;
        error_ = detail::ExceptionText(e);
        return false;
    }

    bool tooDeep() const { return tooDeep_; }
    const std::string& error() const { return error_; }
    bool isParseError() const { return isParseError_; }
    std::size_t position() const { return position_; }
    const std::string& token() const { return token_; }

private:
    // With a limit of 3, the third nested bracket would still pass and the fourth would stop the
    // parse. Stopping this way does not go through parse_error, hence the separate flag. The limit
    // also bounds recursive walks over a parsed document, such as PreviewInto.
    bool Enter() {
        if (++depth_ <= kMaxJsonDepth) return true;
        tooDeep_ = true;
        return false;
    }

    Dom dom_;
    std::size_t depth_ = 0;
    bool tooDeep_ = false;
    bool isParseError_ = false;
    std::size_t position_ = 0;
    std::string token_;
    std::string error_;
};

// Writes compact JSON and gives up soon after `out` passes the limit, so a huge document costs
// little. The result can then be longer than the limit and lack its closing brackets; callers take
// the extra length as the sign to shorten it.
void PreviewInto(const Json& j, std::string& out, std::size_t limit) {
    if (out.size() > limit) return;
    switch (j.type()) {
    case Json::value_t::array: {
        out += '[';
        bool first = true;
        for (const Json& e : j) {
            if (out.size() > limit) return;
            if (!first) out += ',';
            first = false;
            PreviewInto(e, out, limit);
        }
        out += ']';
        return;
    }
    case Json::value_t::object: {
        out += '{';
        bool first = true;
        for (auto it = j.begin(); it != j.end(); ++it) {
            if (out.size() > limit) return;
            if (!first) out += ',';
            first = false;
            // Wrapping the key in a Json value gets it quoted and escaped like any string. Cutting
            // it to `limit` loses no sign of overflow, as the two quotes already take it past the
            // limit.
            PreviewInto(Json(it.key().substr(0, limit)), out, limit);
            out += ':';
            PreviewInto(it.value(), out, limit);
        }
        out += '}';
        return;
    }
    case Json::value_t::string: {
        const auto& s = j.get_ref<const Json::string_t&>();
        // Only the part that can show; a cut inside a UTF-8 sequence is replaced.
        const Json cut = s.size() > limit ? Json(s.substr(0, limit + 1)) : Json();
        // By default dump throws on invalid UTF-8; with `replace` a damaged string can still be
        // shown in an error message.
        out += (cut.is_null() ? j : cut).dump(-1, ' ', false, Json::error_handler_t::replace);
        return;
    }
    default:
        out += j.dump(-1, ' ', false, Json::error_handler_t::replace);
        return;
    }
}

} // namespace

// On failure `out` is null and ctx has one error. There are three ways to fail besides an
// exception: nesting too deep, bad syntax, and a number out of range.
bool ParseJson(std::string_view text, Json& out, ReadContext& ctx) {
    out = Json();
    DepthLimitedSax sax(out);
    bool ok = false;
    try {
        ok = Json::sax_parse(text, &sax);
    } catch (const std::exception& e) {
        // Nothing the parser itself throws is expected here; reported all the same.
        out = Json();
        ctx.ErrorText("valid JSON", detail::ExceptionText(e));
        return false;
    }
    if (ok) return true;
    // The parser has been filling `out` as it went, so a half-built tree is dropped here.
    out = Json();
    if (sax.tooDeep()) {
        ctx.ErrorText("JSON nested at most " + std::to_string(kMaxJsonDepth) + " levels deep", "deeper nesting");
    } else if (sax.isParseError()) {
        // "parse error at line 2, column 7: ..." already says where.
        ctx.ErrorText("valid JSON", sax.error());
    } else {
        // A number too large for a double: where its text starts.
        const std::size_t at = std::min(text.size(), sax.position() - std::min(sax.position(), sax.token().size()));
        std::size_t line = 1, column = 1;
        for (std::size_t i = 0; i < at; ++i) {
            if (text[i] == '\n') {
                ++line;
                column = 1;
            } else {
                ++column;
            }
        }
        ctx.ErrorText("valid JSON",
                      sax.error() + " at line " + std::to_string(line) + ", column " + std::to_string(column));
    }
    return false;
}

namespace detail {

// The result may be longer than `limit`; a caller that needs a fixed length cuts it, as
// ReadContext::Error does.
std::string JsonPreview(const Json& j, std::size_t limit) {
    std::string out;
    PreviewInto(j, out, limit);
    return out;
}

// `out` changes only on success. 1e39 is refused because a float ends near 3.4e38, and the negated
// comparison refuses NaN as well.
bool FloatOf(const Json& j, float& out) {
    if (!j.is_number()) return false;
    const double d = j.get<double>();
    // Converting a double beyond the float's range is undefined.
    if (!(std::fabs(d) <= static_cast<double>(std::numeric_limits<float>::max()))) return false;
    out = static_cast<float>(d);
    return true;
}

std::string ExceptionText(const std::exception& e) {
    // Only text that starts with the library's prefix is shortened; other messages pass through
    // whole, even with "] " inside.
    std::string what = e.what();
    // "[json.exception.parse_error.101] parse error at line 2, column 7: ..."
    if (auto close = what.find("] "); what.rfind("[json.exception", 0) == 0 && close != std::string::npos)
        what.erase(0, close + 2);
    return what;
}

std::string JsonKindName(const Json& j) {
    return j.type_name();
}

Json WriteRef(const Object* target, WriteContext& ctx) {
    return ctx.Reference(target);
}

// A null reference and a failed one both return nullptr, so callers must look at `ok` to tell them
// apart. Each failure is reported here.
Object* ReadRef(const Json& j, const RefKind& kind, ReadContext& ctx, bool& ok) {
    ok = false;
    if (j.is_null()) {
        ok = true;
        return nullptr;
    }
    if (!j.is_string()) {
        ctx.Error(kind.target == RefKind::Target::Asset ? "an asset path or null" : "an object path or null", j);
        return nullptr;
    }
    const std::string text = j.get<std::string>();
    // Checked before ResolveReference, so a path leading out of the assets folder is never looked
    // up.
    if (kind.target == RefKind::Target::Asset && !IsSafeAssetPath(text)) {
        ctx.Error("an asset path inside the assets folder (relative, no \"..\")", j);
        return nullptr;
    }
    Object* o = ctx.ResolveReference(text, kind);
    if (!o) {
        switch (kind.target) {
        case RefKind::Target::SceneObject:
            ctx.Error("the path of an existing object", j);
            break;
        case RefKind::Target::Component:
            ctx.Error(std::string("the path of an existing object with a ") + kind.typeName + " component", j);
            break;
        case RefKind::Target::Asset:
            ctx.Error(std::string("an existing asset of type ") + kind.typeName, j);
            break;
        }
        return nullptr;
    }
    ok = true;
    return o;
}

// Goes through the float's shortest text so that the file shows what a person would type. Widening
// 0.1f directly gives 0.10000000149011612, while reading "0.1" as a double gives 0.1, which
// narrows to the same float again.
Json FloatJson(float v) {
    if (!std::isfinite(v)) return v; // nlohmann writes these as null
    char buf[32];
    auto res = ShortestText(buf, buf + sizeof buf, v);
    double d = 0;
    ReadFloat(buf, res.ptr, d);
    return d;
}

// Prefers the registered name and otherwise demangles the C++ one. __cxa_demangle allocates with
// malloc, so the pointer is released with free. If demangling fails, the raw name is used.
std::string DisplayTypeName(std::type_index type) {
    if (const TypeInfo* t = TypeRegistry::Find(type)) return t->name();
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                     std::free);
    std::string name = status == 0 && demangled ? demangled.get() : type.name();
    // Repeats until none is left, so prefixes inside template arguments go too:
    // "th::Box<th::Item>" becomes "Box<Item>".
    for (std::size_t at; (at = name.find("th::")) != std::string::npos;)
        name.erase(at, 4);
    return name;
}

// Compares whole segments between slashes, so "a/../b" is refused and "a/..b" is accepted.
// Backslashes are refused outright, which leaves '/' as the only separator to split on.
bool IsSafeAssetPath(std::string_view path) {
    if (path.empty() || path.front() == '/' || path.find('\\') != std::string_view::npos ||
        path.find('\0') != std::string_view::npos)
        return false;
    std::size_t start = 0;
    // The <= lets a path ending in '/' give one last empty segment; substr accepts a start equal
    // to the size.
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        if (path.substr(start, end - start) == "..") return false;
        start = end + 1;
    }
    return true;
}

} // namespace detail

// Three numbers are Euler angles in degrees and four are x, y, z, w. Every failure returns before
// `q` is assigned, so the old rotation stays.
void FieldCodec<glm::quat>::Read(const Json& j, glm::quat& q, ReadContext& ctx) {
    if (j.is_array() && (j.size() == 3 || j.size() == 4)) {
        float v[4] = {0, 0, 0, 1};
        for (std::size_t i = 0; i < j.size(); ++i) {
            if (!detail::FloatOf(j[i], v[i])) return ctx.Error("[x, y, z, w] or Euler degrees [x, y, z]", j);
        }
        if (j.size() == 3) {
            q = Math::Euler(v[0], v[1], v[2]);
            return;
        }
        // The glm constructor takes w first, while the file has it last. [0, 0, 0, 2] has a
        // squared length of 4 and is normalised to [0, 0, 0, 1].
        const glm::quat raw(v[3], v[0], v[1], v[2]);
        // A zero quaternion has no direction to normalise to.
        if (!(glm::dot(raw, raw) > 1e-12f)) return ctx.Error("a non-zero quaternion [x, y, z, w]", j);
        // Already unit (as written by us): keep it bit for bit.
        const float len2 = glm::dot(raw, raw);
        q = std::fabs(len2 - 1.0f) < 1e-6f ? raw : glm::normalize(raw);
        return;
    }
    ctx.Error("[x, y, z, w] or Euler degrees [x, y, z]", j);
}

// Uses the short HTML form only if no channel loses anything by it. 0.2 times 255 is 51, a whole
// byte, but 0.5 gives 127.5, so a colour with that channel is written as an array. Channels
// outside 0 to 1, and NaN, also lead to the array.
Json FieldCodec<Color>::Write(const Color& c, WriteContext&) {
    const float ch[4] = {c.r, c.g, c.b, c.a};
    bool bytes = true;
    for (float x : ch) {
        const float scaled = x * 255.0f;
        if (!(x >= 0 && x <= 1) || std::fabs(scaled - std::round(scaled)) > 1e-3f) bytes = false;
    }
    if (bytes) return c.ToHtml();
    return Json::array(
        {detail::FloatJson(c.r), detail::FloatJson(c.g), detail::FloatJson(c.b), detail::FloatJson(c.a)});
}

// A string that does not parse falls through to the error at the end, and `c` keeps its value on
// any failure.
void FieldCodec<Color>::Read(const Json& j, Color& c, ReadContext& ctx) {
    if (j.is_string()) {
        if (auto parsed = Color::ParseHtml(j.get<std::string>())) {
            c = *parsed;
            return;
        }
    } else if (j.is_array() && (j.size() == 3 || j.size() == 4)) {
        // Alpha starts at 1, so [r, g, b] gives an opaque colour. Values are not clamped here, and
        // numbers above 1 are taken as they are.
        float v[4] = {1, 1, 1, 1};
        for (std::size_t i = 0; i < j.size(); ++i) {
            if (!detail::FloatOf(j[i], v[i])) return ctx.Error("a colour \"#RRGGBB[AA]\" or [r, g, b(, a)]", j);
        }
        c = Color(v[0], v[1], v[2], v[3]);
        return;
    }
    ctx.Error("a colour \"#RRGGBB[AA]\" or [r, g, b(, a)]", j);
}

// Clamps to lo..hi, both included, and logs when it had to: with 1 to 64, a value of 100 becomes
// 64. No ReadContext is at hand, so the message names the object's path and the component type
// instead.
int BoundedCount(const Component& component, const char* field, int value, int lo, int hi) {
    if (value >= lo && value <= hi) return value;
    const int used = value < lo ? lo : hi;
    const TypeInfo* t = TypeRegistry::Of(component);
    Log::Error(component.object().Path() + "/" + (t ? t->name() : detail::DisplayTypeName(typeid(component))) + ": " +
               field + ": expected " + std::to_string(lo) + " to " + std::to_string(hi) + ", got " +
               std::to_string(value) + "; " + std::to_string(used) + " is used");
    return used;
}

// ------------------------------------------------------------------- enums

const std::string* EnumTable::NameOf(std::int64_t v) const {
    // If two names share a value, the first in the table is returned. The pointer leads into the
    // table itself.
    for (const auto& [n, x] : values) {
        if (x == v) return &n;
    }
    return nullptr;
}

const std::int64_t* EnumTable::ValueOf(std::string_view name) const {
    for (const auto& [n, x] : values) {
        if (n == name) return &x;
    }
    return nullptr;
}

// ------------------------------------------------------------------- types

namespace {
// `types` owns the entries and the two maps only point at them. Because each entry is held by
// unique_ptr, its address stays the same as the vector grows. std::less<> lets byName be searched
// with a string_view without building a string.
struct Registry {
    std::vector<std::unique_ptr<TypeInfo>> types;
    std::map<std::string, TypeInfo*, std::less<>> byName;
    std::unordered_map<std::type_index, TypeInfo*> byType;
};
Registry& Reg() {
    // Created on first use, so types can register during static initialisation in whatever order
    // the files are initialised.
    static Registry r;
    return r;
}
} // namespace

// The first type keeps a name, but byType takes the latest entry for a C++ type. A type refused by
// name is still stored, so the returned reference stays valid and the type can be found by its
// type_index.
TypeInfo& TypeRegistry::Add(std::unique_ptr<TypeInfo> info) {
    Registry& r = Reg();
    TypeInfo* raw = info.get();
    // Files name types; two types under one name would load the wrong one.
    if (!r.byName.emplace(raw->name(), raw).second)
        Log::Error("Reflection: the type name " + raw->name() + " is registered twice; the first one keeps it");
    r.byType[raw->type()] = raw;
    r.types.push_back(std::move(info));
    return *raw;
}

const TypeInfo* TypeRegistry::Find(std::string_view name) {
    const Registry& r = Reg();
    auto it = r.byName.find(name);
    return it == r.byName.end() ? nullptr : it->second;
}

// Matches the exact type only; an unregistered class is not found through its registered base.
const TypeInfo* TypeRegistry::Find(std::type_index type) {
    const Registry& r = Reg();
    auto it = r.byType.find(type);
    return it == r.byType.end() ? nullptr : it->second;
}

// typeid sees the object's actual class here, because Object is polymorphic.
const TypeInfo* TypeRegistry::Of(const Object& object) {
    return Find(std::type_index(typeid(object)));
}

std::vector<const TypeInfo*> TypeRegistry::All() {
    std::vector<const TypeInfo*> out;
    for (const auto& t : Reg().types)
        out.push_back(t.get());
    return out;
}

// Looks the base up on first use, so a derived type may be registered before its base. The answer
// is cached even when it is null, so the base has to be registered before the first call. void
// stands for no base.
const TypeInfo* TypeInfo::Base() const {
    if (!baseResolved_) {
        base_ = baseType_ == std::type_index(typeid(void)) ? nullptr : TypeRegistry::Find(baseType_);
        baseResolved_ = true;
    }
    return base_;
}

// A type counts as its own kind. Comparing addresses is enough because the chain leads through
// registered entries.
bool TypeInfo::IsA(const TypeInfo& other) const {
    for (const TypeInfo* t = this; t; t = t->Base()) {
        if (t == &other) return true;
    }
    return false;
}

// Inherited fields come before the type's own, and this sets the order in which Write emits them
// and Copy copies them.
void TypeInfo::ForEachField(const std::function<void(const FieldInfo&)>& fn) const {
    if (const TypeInfo* b = Base()) b->ForEachField(fn);
    for (const auto& f : fields)
        fn(*f);
}

// Searches the opposite way to ForEachField: the type's own fields first, so a redeclared name
// finds the most derived field.
const FieldInfo* TypeInfo::FindField(std::string_view name) const {
    for (const auto& f : fields) {
        if (f->name() == name) return f.get();
    }
    return Base() ? Base()->FindField(name) : nullptr;
}

const TypeInfo::Operation* TypeInfo::FindOperation(std::string_view name) const {
    for (const auto& [n, op] : operations) {
        if (n == name) return &op;
    }
    return Base() ? Base()->FindOperation(name) : nullptr;
}

// Inherited fields receive the same `instance` pointer as the type's own. WriteObject instead
// works out an address for each level.
Json TypeInfo::Write(const void* instance, WriteContext& ctx) const {
    Json out = Json::object();
    ForEachField([&](const FieldInfo& f) { out[f.name()] = f.Write(instance, ctx); });
    return out;
}

// Goes through the keys in the file, not the declared fields, so a field that the file leaves out
// keeps its current value. An unknown key only warns.
void TypeInfo::Read(const Json& value, void* instance, ReadContext& ctx) const {
    if (!value.is_object()) return ctx.Error("an object", value);
    for (auto it = value.begin(); it != value.end(); ++it) {
        const FieldInfo* f = FindField(it.key());
        // Taken before the Push: if a nested read throws, its own Pops are skipped, and PopTo
        // brings the path back to this depth for the next key.
        const std::size_t depth = ctx.depth();
        ctx.Push(it.key());
        try {
            if (f)
                f->Read(it.value(), instance, ctx);
            else
                ctx.Warning("unknown field");
        } catch (const std::exception& e) {
            ctx.ErrorException(e);
        }
        ctx.PopTo(depth);
    }
}

void TypeInfo::Copy(const void* source, void* destination, CopyContext& ctx) const {
    ForEachField([&](const FieldInfo& f) { f.Copy(source, destination, ctx); });
}

namespace {
// The type chain, base first.
template <class Fn> void ForEachLevel(const TypeInfo& t, Fn&& fn) {
    if (const TypeInfo* b = t.Base()) ForEachLevel(*b, fn);
    fn(t);
}
// The const_cast lets one fromObject serve both reading and writing; WriteObject holds the result
// as a const pointer again. A level without fromObject gives null, and callers leave its fields
// alone.
void* Address(const TypeInfo& level, const Object& o) {
    return level.fromObject ? level.fromObject(const_cast<Object*>(&o)) : nullptr;
}
} // namespace

// Each level's fields are written from that level's own address, base first. If a derived type
// repeats a name, its value replaces the base's under that key.
Json TypeInfo::WriteObject(const Object& object, WriteContext& ctx) const {
    Json out = Json::object();
    ForEachLevel(*this, [&](const TypeInfo& level) {
        const void* p = Address(level, object);
        if (!p) return;
        for (const auto& f : level.fields)
            out[f->name()] = f->Write(p, ctx);
    });
    return out;
}

// Keys in `skip` are passed over without a warning, for a caller that deals with them itself. As
// in Read, fields missing from the JSON keep their values.
void TypeInfo::ReadObject(const Json& value, Object& object, ReadContext& ctx,
                          std::initializer_list<std::string_view> skip) const {
    if (!value.is_object()) return ctx.Error("an object", value);
    for (auto it = value.begin(); it != value.end(); ++it) {
        bool skipped = false;
        for (std::string_view k : skip)
            skipped = skipped || k == it.key();
        if (skipped) continue;
        // The most derived declaration of the name wins.
        const FieldInfo* field = nullptr;
        void* p = nullptr;
        // `!field` ends the walk at the first level that declares the name. Its address belongs to
        // that same level, since the field expects a pointer to the class that declared it.
        for (const TypeInfo* level = this; level && !field; level = level->Base()) {
            for (const auto& f : level->fields) {
                if (f->name() == it.key()) {
                    field = f.get();
                    p = Address(*level, object);
                    break;
                }
            }
        }
        const std::size_t depth = ctx.depth();
        ctx.Push(it.key());
        try {
            if (field && p)
                field->Read(it.value(), p, ctx);
            else
                ctx.Warning("unknown field");
        } catch (const std::exception& e) {
            // Reported where it was thrown; the other fields still load.
            ctx.ErrorException(e);
        }
        ctx.PopTo(depth);
    }
}

// Copies level by level, base first, with an address in each object for every level. Nothing is
// keyed by name here, so a field that a derived type declares again is copied at both levels.
void TypeInfo::CopyObject(const Object& source, Object& destination, CopyContext& ctx) const {
    ForEachLevel(*this, [&](const TypeInfo& level) {
        const void* s = Address(level, source);
        void* d = Address(level, destination);
        if (!s || !d) return;
        for (const auto& f : level.fields)
            f->Copy(s, d, ctx);
    });
}

} // namespace th
