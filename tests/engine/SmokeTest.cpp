/*
 * Fills a component with a nested record, an enum, references, a vector and a colour, then pins
 * the exact JSON its registered type writes, fields in Reflect order.
 */
#include <gtest/gtest.h>
#include "engine/data/Reflect.h"
#include "engine/scene/Scene.h"
namespace th {
enum class Kind { A, B };
struct Rec { int x = 1; std::vector<float> v; static void Reflect(Fields<Rec>& f) { f.Field("x", &Rec::x).Field("v", &Rec::v); } };
class Foo : public Component { public: Rec r; Kind k = Kind::B; Ref<SceneObject> o; Ref<Foo> f; glm::vec3 p{1,2,3}; Color c;
  // The enum is written by its listed name, a set object reference as "a" and an empty one as
  // null.
  static void Reflect(Fields<Foo>& f) { f.Enum<Kind>({{"A", Kind::A}, {"B", Kind::B}}).Field("r", &Foo::r).Field("k", &Foo::k).Field("o", &Foo::o).Field("f", &Foo::f).Field("p", &Foo::p).Field("c", &Foo::c); } };
TH_REGISTER_TYPE(Foo, void)
TEST(Smoke, Builds) { Scene s; auto* o = s.CreateObject("a"); auto* f = o->AddComponent<Foo>(); f->o = o; WriteContext w; auto j = TypeRegistry::Of(*f)->Write(f, w); EXPECT_EQ(j.dump(), R"({"r":{"x":1,"v":[]},"k":"B","o":"a","f":null,"p":[1.0,2.0,3.0],"c":"#FFFFFFFF"})"); }
}
