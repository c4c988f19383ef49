#pragma once
// Field reflection. Every component, data asset and record type declares its
// fields once, in a static Reflect(Fields<T>&); that one declaration serves
// scene and template loading, template copies, the runner's dumps and the
// stored JSON records. Records are written with their members in declaration
// order.
//
// JSON forms of fields:
//   bool                true / false (0 and 1 accepted)
//   integers            numbers that fit the type (2.0 is 2; 2.5, 300 for a
//                       uint8_t, -1 for an unsigned are errors)
//   float, double       numbers, written as the shortest text that reads back
//   std::string         strings
//   glm::vec2/3/4       [x, y(, z(, w))], or {"x":.., "y":..}; ivec2/3 likewise
//   glm::quat           [x, y, z, w], or [ex, ey, ez] Euler degrees
//   Color               "#RRGGBB(AA)", or [r, g, b(, a)] (written as an array
//                       when a channel is not a whole 8-bit step)
//   enumerations        the declared name (a number is taken as the value)
//   std::vector<V>      arrays; std::array<V, N> arrays of exactly N
//   records             objects (any type with a static Reflect)
//   Ref<T>              null, or a text naming an object path or an asset
//                       path (see Assets.h for how each is resolved)
//   Event<...>          the listeners bound in the file: an array of
//                       {"target": <object path>, "type": <component type>,
//                        "operation": <operation name>} (see Assets.h)
// A value of the wrong form is an error naming the file, the field path and
// what was expected; the field keeps its previous value. So is a number out
// of the field's range (1e300 for a float, 300 for a uint8_t enumeration),
// and so is an exception thrown while a field is read: it is reported at the
// field and the other fields still load.
#include <array>
#include <cstdint>
#include <exception>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <utility>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <nlohmann/json.hpp>

#include "engine/core/Color.h"
#include "engine/core/Event.h"
#include "engine/data/Asset.h"
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"
#include "engine/scene/SceneObject.h"

namespace th {

using Json = nlohmann::ordered_json;

// What a reference field accepts.
struct RefKind {
    enum class Target { SceneObject, Component, Asset };
    Target target;
    std::type_index type;
    // For component references: the component of the right type on an object.
    Object* (*fromObject)(SceneObject&) = nullptr;
    bool (*accepts)(const Object*) = nullptr;
    // The registered name of the type (or its C++ name), for messages.
    const char* typeName = "";
};

// Reading JSON into fields: keeps the field path for error messages and
// resolves references. A failed field keeps its previous value.
class ReadContext {
public:
    explicit ReadContext(std::string file = {}) : file_(std::move(file)) {}
    virtual ~ReadContext() = default;

    // Resolves a reference text (an object path or an asset path); nullptr
    // when it names nothing of the right kind. The base knows no objects.
    virtual Object* ResolveReference(const std::string& text, const RefKind& kind);
    // Resolves an object path of the file (no assets, no templates), as the
    // targets of bound listeners are named; nullptr when there is none.
    virtual SceneObject* ResolveObjectPath(const std::string& text);
    // Logs "<file>: <field path>: expected <what>, got <json>" as an error.
    void Error(std::string_view expected, const Json& got);
    // The same with `got` shown as it stands ("no such file", a parse error).
    void ErrorText(std::string_view expected, std::string_view got);
    void Warning(std::string_view text);

    // "expected a readable value, got <what the exception says>".
    void ErrorException(const std::exception& e);

    void Push(std::string segment) { path_.push_back(std::move(segment)); }
    void PushIndex(std::size_t i);
    void Pop() { path_.pop_back(); }
    // How deep the field path is, and back to that depth (after an exception
    // left segments behind).
    std::size_t depth() const { return path_.size(); }
    void PopTo(std::size_t depth) {
        if (path_.size() > depth) path_.resize(depth);
    }
    std::string PathString() const;
    const std::string& file() const { return file_; }
    int errorCount() const { return errors_; }
    const std::vector<std::string>& messages() const { return messages_; }

private:
    std::string file_;
    std::vector<std::string> path_;
    std::vector<std::string> messages_;
    int errors_ = 0;
};

// How deep JSON from files and stores may nest. Deeper text is refused while
// it is parsed, so no recursive walk (dump, copy, compare) ever sees it.
constexpr std::size_t kMaxJsonDepth = 256;

// Parses JSON text; false on malformed text, logged through `ctx` at the
// root: "expected valid JSON, got <the parse error>" (a number too large for
// a double included), or nesting deeper than kMaxJsonDepth. Never throws.
bool ParseJson(std::string_view text, Json& out, ReadContext& ctx);

// Writing fields to JSON: references become object paths or asset paths
// (an object of a template: the template's path for its root, else the path
// inside the template).
class WriteContext {
public:
    virtual ~WriteContext() = default;
    virtual Json Reference(const Object* target);
};

// Copying fields from one instance to another: references into the copied
// tree are remapped to the copy; everything else (assets, outside objects)
// stays shared.
class CopyContext {
public:
    virtual ~CopyContext() = default;
    virtual Object* Remap(Object* source) { return source; }
};

// ------------------------------------------------------------------ enums

struct EnumTable {
    std::vector<std::pair<std::string, std::int64_t>> values;
    const std::string* NameOf(std::int64_t v) const;
    const std::int64_t* ValueOf(std::string_view name) const;
};

template <class E> EnumTable& EnumTableOf() {
    static EnumTable table;
    return table;
}

template <class E> void RegisterEnum(std::initializer_list<std::pair<const char*, E>> values) {
    EnumTable& t = EnumTableOf<E>();
    if (!t.values.empty()) return;
    for (const auto& [name, v] : values)
        t.values.emplace_back(name, static_cast<std::int64_t>(v));
}

template <class E> std::string EnumName(E v) {
    const std::string* n = EnumTableOf<E>().NameOf(static_cast<std::int64_t>(v));
    return n ? *n : std::to_string(static_cast<std::int64_t>(v));
}

// ------------------------------------------------------------------ types

class TypeInfo;
template <class T> class Fields;

template <class T>
concept Reflected = requires(Fields<T>& f) {
    T::Reflect(f);
};

template <class T> struct IsRef : std::false_type {};
template <class T> struct IsRef<Ref<T>> : std::true_type {};
template <class T> struct IsVector : std::false_type {};
template <class T, class A> struct IsVector<std::vector<T, A>> : std::true_type {};

class FieldInfo {
public:
    explicit FieldInfo(std::string name) : name_(std::move(name)) {}
    virtual ~FieldInfo() = default;
    const std::string& name() const { return name_; }
    virtual Json Write(const void* instance, WriteContext& ctx) const = 0;
    virtual void Read(const Json& value, void* instance, ReadContext& ctx) const = 0;
    virtual void Copy(const void* source, void* destination, CopyContext& ctx) const = 0;

private:
    std::string name_;
};

class TypeInfo {
public:
    enum class Kind { Record, Component, Asset };

    TypeInfo(std::string name, std::type_index type, std::type_index base, Kind kind)
        : name_(std::move(name)), type_(type), baseType_(base), kind_(kind) {}

    const std::string& name() const { return name_; }
    std::type_index type() const { return type_; }
    Kind kind() const { return kind_; }
    const TypeInfo* Base() const;
    bool IsA(const TypeInfo& other) const;
    bool IsAbstract() const { return !createComponent && !createAsset; }

    // Every field, the base's first, in declaration order.
    void ForEachField(const std::function<void(const FieldInfo&)>& fn) const;
    const FieldInfo* FindField(std::string_view name) const;
    // On a record (or an object whose type chain is single inheritance from
    // Object): `instance` is the address of a value of this type.
    Json Write(const void* instance, WriteContext& ctx) const;
    // Reads the members present in `value`; warns about unknown members.
    void Read(const Json& value, void* instance, ReadContext& ctx) const;
    void Copy(const void* source, void* destination, CopyContext& ctx) const;

    // On components and assets: each level of the type chain reaches its own
    // fields through its own cast, whatever the object's layout. Members named
    // in `skip` (a component's "type", "enabled") are neither read nor warned.
    Json WriteObject(const Object& object, WriteContext& ctx) const;
    void ReadObject(const Json& value, Object& object, ReadContext& ctx,
                    std::initializer_list<std::string_view> skip = {}) const;
    void CopyObject(const Object& source, Object& destination, CopyContext& ctx) const;

    // Argument-free operations callable by name (the runner's `call`).
    using Operation = std::function<void(Object&)>;
    const Operation* FindOperation(std::string_view name) const;

    std::vector<std::unique_ptr<FieldInfo>> fields;
    std::vector<std::pair<std::string, Operation>> operations;
    std::function<std::unique_ptr<Component>()> createComponent;
    std::function<std::unique_ptr<Asset>()> createAsset;
    // From an Object of this type (or a subclass) to the address the fields use.
    void* (*fromObject)(Object*) = nullptr;

private:
    std::string name_;
    std::type_index type_;
    std::type_index baseType_;
    Kind kind_;
    mutable const TypeInfo* base_ = nullptr;
    mutable bool baseResolved_ = false;
};

class TypeRegistry {
public:
    static TypeInfo& Add(std::unique_ptr<TypeInfo> info);
    static const TypeInfo* Find(std::string_view name);
    static const TypeInfo* Find(std::type_index type);
    // The most derived registered type of a live object.
    static const TypeInfo* Of(const Object& object);
    template <class T> static const TypeInfo* Of() { return Find(std::type_index(typeid(T))); }
    static std::vector<const TypeInfo*> All();
};

// ----------------------------------------------------------------- codecs

template <class V, class Enable = void> struct FieldCodec;

template <class V> const TypeInfo& RecordInfo();

namespace detail {
std::string JsonKindName(const Json& j);
Json WriteRef(const Object* target, WriteContext& ctx);
Object* ReadRef(const Json& j, const RefKind& kind, ReadContext& ctx, bool& ok);
// A float as the shortest decimal that reads back as the same float, so
// files and dumps show 0.1 rather than 0.10000000149011612.
Json FloatJson(float v);
// The start of a value as dump() writes it, at most about `limit` characters,
// without walking more of the value than it shows (any depth, any size).
std::string JsonPreview(const Json& j, std::size_t limit);
// A JSON number as a float; false when it is out of the float's range.
bool FloatOf(const Json& j, float& out);
// The message of an exception without the JSON library's "[json.exception.x.n] ".
std::string ExceptionText(const std::exception& e);
// The registered name of a type, else its C++ name without the namespace.
std::string DisplayTypeName(std::type_index type);
// How a reference names an object: its scene path, or for an object of a
// template the template's asset path (root) or its path inside the template.
std::string ObjectReferenceText(const SceneObject& object);
// An asset path from a data file stays inside the assets folder: not empty,
// not absolute, no "..", no backslash.
bool IsSafeAssetPath(std::string_view path);
} // namespace detail

template <> struct FieldCodec<bool> {
    static Json Write(const bool& v, WriteContext&) { return v; }
    static void Read(const Json& j, bool& v, ReadContext& ctx) {
        if (j.is_boolean())
            v = j.get<bool>();
        else if (j.is_number_unsigned() && j.get<std::uint64_t>() <= 1)
            v = j.get<std::uint64_t>() == 1;
        else if (j.is_number_integer() && !j.is_number_unsigned() &&
                 (j.get<std::int64_t>() == 0 || j.get<std::int64_t>() == 1))
            v = j.get<std::int64_t>() == 1;
        else
            ctx.Error("a boolean", j);
    }
    static void Copy(const bool& s, bool& d, CopyContext&) { d = s; }
};

// Integers must fit the field: 300 is no uint8_t, -1 no unsigned, 2.5 no int.
template <class V> struct FieldCodec<V, std::enable_if_t<std::is_integral_v<V> && !std::is_same_v<V, bool>>> {
    static Json Write(const V& v, WriteContext&) { return v; }
    static bool Get(const Json& j, V& out) {
        using L = std::numeric_limits<V>;
        if (j.is_number_unsigned()) {
            const auto x = j.get<std::uint64_t>();
            if (x > static_cast<std::uint64_t>(L::max())) return false;
            out = static_cast<V>(x);
            return true;
        }
        if (j.is_number_integer()) {
            const auto x = j.get<std::int64_t>();
            if constexpr (std::is_unsigned_v<V>) {
                if (x < 0 || static_cast<std::uint64_t>(x) > static_cast<std::uint64_t>(L::max())) return false;
            } else {
                if (x < static_cast<std::int64_t>(L::min()) || x > static_cast<std::int64_t>(L::max())) return false;
            }
            out = static_cast<V>(x);
            return true;
        }
        if (j.is_number_float()) {
            // Whole numbers written as 3.0 are fine; range first (casting an
            // out-of-range double is undefined).
            const double d = j.get<double>();
            if (!(d >= static_cast<double>(L::min()) && d <= static_cast<double>(L::max()))) return false;
            const auto x = static_cast<V>(d);
            if (static_cast<double>(x) != d) return false;
            out = x;
            return true;
        }
        return false;
    }
    static void Read(const Json& j, V& v, ReadContext& ctx) {
        if (!Get(j, v)) ctx.Error(Expected(), j);
    }
    static void Copy(const V& s, V& d, CopyContext&) { d = s; }
    static std::string Expected() {
        using L = std::numeric_limits<V>;
        return "an integer from " + std::to_string(static_cast<long long>(L::min())) + " to " +
               (std::is_unsigned_v<V> ? std::to_string(static_cast<unsigned long long>(L::max()))
                                      : std::to_string(static_cast<long long>(L::max())));
    }
};

template <class V> struct FieldCodec<V, std::enable_if_t<std::is_floating_point_v<V>>> {
    static Json Write(const V& v, WriteContext&) {
        if constexpr (std::is_same_v<V, float>)
            return detail::FloatJson(v);
        else
            return v;
    }
    static void Read(const Json& j, V& v, ReadContext& ctx) {
        if constexpr (std::is_same_v<V, float>) {
            float f = 0;
            if (!j.is_number())
                ctx.Error("a number", j);
            else if (!detail::FloatOf(j, f))
                ctx.Error("a number from -3.40282e+38 to 3.40282e+38", j);
            else
                v = f;
        } else {
            if (j.is_number())
                v = j.get<V>();
            else
                ctx.Error("a number", j);
        }
    }
    static void Copy(const V& s, V& d, CopyContext&) { d = s; }
};

template <> struct FieldCodec<std::string> {
    static Json Write(const std::string& v, WriteContext&) { return v; }
    static void Read(const Json& j, std::string& v, ReadContext& ctx) {
        if (j.is_string())
            v = j.get<std::string>();
        else
            ctx.Error("a string", j);
    }
    static void Copy(const std::string& s, std::string& d, CopyContext&) { d = s; }
};

// Vectors as [x, y, ...]; an object {"x":..,"y":..} is accepted too (the
// stored JSONVector3 form). Integer vectors take whole numbers only.
template <int N, class E> struct VecCodec {
    using V = glm::vec<N, E, glm::defaultp>;
    static Json Write(const V& v, WriteContext& ctx) {
        Json a = Json::array();
        for (int i = 0; i < N; ++i)
            a.push_back(FieldCodec<E>::Write(v[i], ctx));
        return a;
    }
    static bool Element(const Json& j, E& out) {
        if constexpr (std::is_same_v<E, float>) {
            return detail::FloatOf(j, out);
        } else if constexpr (std::is_floating_point_v<E>) {
            if (!j.is_number()) return false;
            out = j.get<E>();
            return true;
        } else {
            return FieldCodec<E>::Get(j, out);
        }
    }
    static void Read(const Json& j, V& v, ReadContext& ctx) {
        static const char* kNames[] = {"x", "y", "z", "w"};
        V out = v;
        if (j.is_array() && j.size() == static_cast<std::size_t>(N)) {
            for (int i = 0; i < N; ++i) {
                if (!Element(j[i], out[i])) return ctx.Error(Expected(), j);
            }
        } else if (j.is_object()) {
            for (int i = 0; i < N; ++i) {
                auto it = j.find(kNames[i]);
                if (it == j.end() || !Element(*it, out[i])) return ctx.Error(Expected(), j);
            }
        } else {
            return ctx.Error(Expected(), j);
        }
        v = out;
    }
    static void Copy(const V& s, V& d, CopyContext&) { d = s; }
    static std::string Expected() {
        return "an array of " + std::to_string(N) + (std::is_floating_point_v<E> ? " numbers" : " integers");
    }
};
template <> struct FieldCodec<glm::vec2> : VecCodec<2, float> {};
template <> struct FieldCodec<glm::vec3> : VecCodec<3, float> {};
template <> struct FieldCodec<glm::vec4> : VecCodec<4, float> {};
template <> struct FieldCodec<glm::ivec2> : VecCodec<2, int> {};
template <> struct FieldCodec<glm::ivec3> : VecCodec<3, int> {};

// Rotations as [x, y, z, w]; three numbers are read as Euler degrees.
template <> struct FieldCodec<glm::quat> {
    static Json Write(const glm::quat& q, WriteContext&) {
        return Json::array(
            {detail::FloatJson(q.x), detail::FloatJson(q.y), detail::FloatJson(q.z), detail::FloatJson(q.w)});
    }
    static void Read(const Json& j, glm::quat& q, ReadContext& ctx);
    static void Copy(const glm::quat& s, glm::quat& d, CopyContext&) { d = s; }
};

// Colours as "#RRGGBBAA" when every channel is a whole 8-bit step, else as
// [r, g, b, a] so nothing is lost; reading takes either (and [r, g, b]).
template <> struct FieldCodec<Color> {
    static Json Write(const Color& c, WriteContext&);
    static void Read(const Json& j, Color& c, ReadContext& ctx);
    static void Copy(const Color& s, Color& d, CopyContext&) { d = s; }
};

// Enumerations by name (numbers accepted on reading).
template <class E> struct FieldCodec<E, std::enable_if_t<std::is_enum_v<E>>> {
    static Json Write(const E& v, WriteContext&) {
        const std::string* n = EnumTableOf<E>().NameOf(static_cast<std::int64_t>(v));
        if (n) return *n;
        return static_cast<std::int64_t>(v);
    }
    // Names as declared; a number is taken as the value itself (values the
    // table does not name included, as the game's enums allow).
    static void Read(const Json& j, E& v, ReadContext& ctx) {
        const EnumTable& t = EnumTableOf<E>();
        if (j.is_string()) {
            if (const std::int64_t* x = t.ValueOf(j.get<std::string>())) {
                v = static_cast<E>(*x);
                return;
            }
        } else if (std::underlying_type_t<E> x{}; j.is_number_integer() && FieldCodec<decltype(x)>::Get(j, x)) {
            // Any value of the underlying type; beyond it the cast would wrap.
            v = static_cast<E>(x);
            return;
        }
        std::string names;
        for (const auto& [n, _] : t.values)
            names += (names.empty() ? "" : ", ") + n;
        ctx.Error("one of " + (names.empty() ? std::string("the enumeration's values") : names), j);
    }
    static void Copy(const E& s, E& d, CopyContext&) { d = s; }
};

template <class T> RefKind MakeRefKind() {
    // Built on first use, after static registration, so registered names show.
    static const std::string name = detail::DisplayTypeName(typeid(T));
    if constexpr (std::is_base_of_v<SceneObject, T>) {
        return {RefKind::Target::SceneObject, typeid(T), nullptr,
                [](const Object* o) { return dynamic_cast<const T*>(o) != nullptr; }, "object"};
    } else if constexpr (std::is_base_of_v<Component, T>) {
        return {RefKind::Target::Component, typeid(T), [](SceneObject& so) -> Object* { return so.GetComponent<T>(); },
                [](const Object* o) { return dynamic_cast<const T*>(o) != nullptr; }, name.c_str()};
    } else {
        static_assert(std::is_base_of_v<Asset, T>, "Ref fields point at objects, components or assets");
        return {RefKind::Target::Asset, typeid(T), nullptr,
                [](const Object* o) { return dynamic_cast<const T*>(o) != nullptr; }, name.c_str()};
    }
}

// References: null, an object path, or an asset path.
template <class T> struct FieldCodec<Ref<T>> {
    static Json Write(const Ref<T>& r, WriteContext& ctx) { return detail::WriteRef(r.Get(), ctx); }
    static void Read(const Json& j, Ref<T>& r, ReadContext& ctx) {
        static const RefKind kind = MakeRefKind<T>();
        bool ok = false;
        Object* o = detail::ReadRef(j, kind, ctx, ok);
        if (ok) r = Ref<T>(o ? dynamic_cast<T*>(o) : nullptr);
    }
    static void Copy(const Ref<T>& s, Ref<T>& d, CopyContext& ctx) {
        T* src = s.Get();
        Object* o = src ? ctx.Remap(src) : nullptr;
        // A copy has its source's type: skip the cast's walk when it shows.
        if (o && typeid(*o) == typeid(*src))
            d = Ref<T>(static_cast<T*>(o));
        else
            d = Ref<T>(o ? dynamic_cast<T*>(o) : nullptr);
    }
};

namespace detail {
// Bound listeners: read from the file's entries (each resolved now; one that
// does not resolve is reported and left out), written back as entries (a
// destroyed target shows as null), and copied with the targets remapped.
bool ReadBindings(const Json& j, std::vector<EventBinding>& out, ReadContext& ctx);
Json WriteBindings(const std::vector<EventBinding>& bindings, WriteContext& ctx);
std::vector<EventBinding> CopyBindings(const std::vector<EventBinding>& bindings, CopyContext& ctx);
} // namespace detail

// Events: their bound listeners (the listeners code adds are not data).
template <class... Args> struct FieldCodec<Event<Args...>> {
    static Json Write(const Event<Args...>& e, WriteContext& ctx) { return detail::WriteBindings(e.bindings(), ctx); }
    static void Read(const Json& j, Event<Args...>& e, ReadContext& ctx) {
        std::vector<EventBinding> b;
        if (detail::ReadBindings(j, b, ctx)) e.SetBindings(std::move(b));
    }
    static void Copy(const Event<Args...>& s, Event<Args...>& d, CopyContext& ctx) {
        if (s.bindings().empty() && d.bindings().empty()) return;
        d.SetBindings(detail::CopyBindings(s.bindings(), ctx));
    }
};

// Arrays take the file's length; an element that fails keeps its default
// (the rest of the array still loads). Elements go through a local so that
// std::vector<bool> works as well.
template <class V, class A> struct FieldCodec<std::vector<V, A>> {
    static Json Write(const std::vector<V, A>& v, WriteContext& ctx) {
        Json a = Json::array();
        for (const auto& e : v) {
            if constexpr (std::is_same_v<V, bool>)
                a.push_back(static_cast<bool>(e));
            else
                a.push_back(FieldCodec<V>::Write(e, ctx));
        }
        return a;
    }
    static void Read(const Json& j, std::vector<V, A>& v, ReadContext& ctx) {
        if (!j.is_array()) return ctx.Error("an array", j);
        std::vector<V, A> out;
        out.reserve(j.size());
        for (std::size_t i = 0; i < j.size(); ++i) {
            V e{};
            ctx.PushIndex(i);
            FieldCodec<V>::Read(j[i], e, ctx);
            ctx.Pop();
            out.push_back(std::move(e));
        }
        v = std::move(out);
    }
    static void Copy(const std::vector<V, A>& s, std::vector<V, A>& d, CopyContext& ctx) {
        if constexpr (std::is_same_v<V, bool>) {
            d = s;
        } else {
            d.resize(s.size());
            for (std::size_t i = 0; i < s.size(); ++i)
                FieldCodec<V>::Copy(s[i], d[i], ctx);
        }
    }
};

// Fixed-length arrays: exactly N elements.
template <class V, std::size_t N> struct FieldCodec<std::array<V, N>> {
    static Json Write(const std::array<V, N>& v, WriteContext& ctx) {
        Json a = Json::array();
        for (const auto& e : v)
            a.push_back(FieldCodec<V>::Write(e, ctx));
        return a;
    }
    static void Read(const Json& j, std::array<V, N>& v, ReadContext& ctx) {
        if (!j.is_array() || j.size() != N) return ctx.Error("an array of " + std::to_string(N) + " elements", j);
        for (std::size_t i = 0; i < N; ++i) {
            ctx.PushIndex(i);
            FieldCodec<V>::Read(j[i], v[i], ctx);
            ctx.Pop();
        }
    }
    static void Copy(const std::array<V, N>& s, std::array<V, N>& d, CopyContext& ctx) {
        for (std::size_t i = 0; i < N; ++i)
            FieldCodec<V>::Copy(s[i], d[i], ctx);
    }
};

// Nested records: any type with a static Reflect that is not an Object.
template <class V> struct FieldCodec<V, std::enable_if_t<Reflected<V> && !std::is_base_of_v<Object, V>>> {
    static Json Write(const V& v, WriteContext& ctx) { return RecordInfo<V>().Write(&v, ctx); }
    static void Read(const Json& j, V& v, ReadContext& ctx) {
        if (!j.is_object()) return ctx.Error("an object", j);
        RecordInfo<V>().Read(j, &v, ctx);
    }
    static void Copy(const V& s, V& d, CopyContext& ctx) { RecordInfo<V>().Copy(&s, &d, ctx); }
};

template <class T, class V> class MemberField final : public FieldInfo {
public:
    MemberField(std::string name, V T::*member) : FieldInfo(std::move(name)), member_(member) {}
    Json Write(const void* instance, WriteContext& ctx) const override {
        return FieldCodec<V>::Write(static_cast<const T*>(instance)->*member_, ctx);
    }
    void Read(const Json& value, void* instance, ReadContext& ctx) const override {
        FieldCodec<V>::Read(value, static_cast<T*>(instance)->*member_, ctx);
    }
    void Copy(const void* source, void* destination, CopyContext& ctx) const override {
        FieldCodec<V>::Copy(static_cast<const T*>(source)->*member_, static_cast<T*>(destination)->*member_, ctx);
    }

private:
    V T::*member_;
};

// The declaration side, handed to T::Reflect.
template <class T> class Fields {
public:
    explicit Fields(TypeInfo& info) : info_(info) {}

    template <class V, class C>
    requires std::is_base_of_v<C, T> Fields& Field(const char* name, V C::*member) {
        info_.fields.push_back(std::make_unique<MemberField<T, V>>(name, static_cast<V T::*>(member)));
        return *this;
    }

    template <class C>
    requires std::is_base_of_v<C, T> Fields& Operation(const char* name, void (C::*fn)()) {
        info_.operations.emplace_back(name, [fn](Object& o) {
            if (auto* c = dynamic_cast<C*>(&o)) (c->*fn)();
        });
        return *this;
    }
    Fields& Operation(const char* name, void (*fn)()) {
        info_.operations.emplace_back(name, [fn](Object&) { fn(); });
        return *this;
    }

    template <class E> Fields& Enum(std::initializer_list<std::pair<const char*, E>> values) {
        RegisterEnum<E>(values);
        return *this;
    }

private:
    TypeInfo& info_;
};

template <class V> const TypeInfo& RecordInfo() {
    static const TypeInfo& info = []() -> const TypeInfo& {
        static TypeInfo ti(detail::DisplayTypeName(typeid(V)), typeid(V), typeid(void), TypeInfo::Kind::Record);
        Fields<V> f(ti);
        V::Reflect(f);
        return ti;
    }();
    return info;
}

// A count from data that sizes what a component builds (mesh segments, a
// grid's cells, a pool), kept within [lo, hi]. Out of range it logs
// "<object path>/<Type>: <field>: expected lo to hi, got v; w is used".
int BoundedCount(const Component& component, const char* field, int value, int lo, int hi);

// JSON of a record, members in declaration order; and back.
template <class V> Json ToJson(const V& v) {
    WriteContext ctx;
    return FieldCodec<V>::Write(v, ctx);
}
// Reads into `v`; false (with the errors logged, naming `what`) on malformed input.
template <class V> bool FromJson(const Json& j, V& v, const std::string& what = "json") {
    ReadContext ctx(what);
    try {
        FieldCodec<V>::Read(j, v, ctx);
    } catch (const std::exception& e) {
        ctx.ErrorException(e);
    }
    return ctx.errorCount() == 0;
}

// ------------------------------------------------------------ registration

template <class T, class Base> struct TypeRegistrar {
    explicit TypeRegistrar(const char* name) {
        static_assert(std::is_base_of_v<Object, T>, "register components and assets; records need no registration");
        constexpr bool isComponent = std::is_base_of_v<Component, T>;
        auto info = std::make_unique<TypeInfo>(
            name, typeid(T), std::is_same_v<Base, void> ? std::type_index(typeid(void)) : std::type_index(typeid(Base)),
            isComponent ? TypeInfo::Kind::Component : TypeInfo::Kind::Asset);
        if constexpr (!std::is_abstract_v<T> && std::is_default_constructible_v<T>) {
            if constexpr (isComponent)
                info->createComponent = [] { return Component::Make<T>(); };
            else
                info->createAsset = [] { return std::unique_ptr<Asset>(new T()); };
        }
        info->fromObject = [](Object* o) -> void* {
            if (o && typeid(*o) == typeid(T)) return static_cast<T*>(o);
            return dynamic_cast<T*>(o);
        };
        TypeInfo& ti = TypeRegistry::Add(std::move(info));
        if constexpr (Reflected<T>) {
            Fields<T> f(ti);
            T::Reflect(f);
        }
    }
};

#define TH_REFLECT_CAT2(a, b) a##b
#define TH_REFLECT_CAT(a, b) TH_REFLECT_CAT2(a, b)
// In the type's .cpp: TH_REGISTER_TYPE(Game, QLBehaviour) — components and
// data assets; BASE is the registered base type, or void.
#define TH_REGISTER_TYPE(T, BASE) static const ::th::TypeRegistrar<T, BASE> TH_REFLECT_CAT(th_registrar_, __LINE__){#T};
#define TH_REGISTER_TYPE_NAMED(T, BASE, NAME)                                                                          \
    static const ::th::TypeRegistrar<T, BASE> TH_REFLECT_CAT(th_registrar_, __LINE__){NAME};

} // namespace th
