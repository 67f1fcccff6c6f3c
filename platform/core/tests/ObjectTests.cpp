// Run-time classes: their records, kinds, creation by name, and the registry that finds
// them and forgets the classes of unloaded libraries.
#include <gtest/gtest.h>

#include <memory>

#include "platform/core/Object.h"

namespace {

// Builds a small class tree and checks what the run-time class records say about it. Shape, circle
// and disc derive from one another, each declared with a stronger macro than its base: run-time
// type only, then creation by name, then serialization. A separate class directly under CObject
// supplies the negative cases. The IMPLEMENT macros register the records before the tests run, so
// lookups by name need no setup.
class CObjShape : public CObject {
    DECLARE_DYNAMIC(CObjShape)
};
IMPLEMENT_DYNAMIC(CObjShape, CObject)

class CObjCircle : public CObjShape {
    DECLARE_DYNCREATE(CObjCircle)
public:
    // A value set by the constructor, so that a test can tell a constructed object from bare
    // memory.
    double radius = 1.5;
};
IMPLEMENT_DYNCREATE(CObjCircle, CObjShape)

class CObjDisc : public CObjCircle {
    DECLARE_SERIAL(CObjDisc)
};
// The flag is combined with schema number 3, and the record keeps both in one value.
IMPLEMENT_SERIAL(CObjDisc, CObjCircle, VERSIONABLE_SCHEMA | 3)

class CObjOther : public CObject {
    DECLARE_SERIAL(CObjOther)
};
IMPLEMENT_SERIAL(CObjOther, CObject, 1)

TEST(RuntimeClass, RecordsNameSizeSchemaAndBase) {
    const CRuntimeClass* disc = RUNTIME_CLASS(CObjDisc);
    EXPECT_STREQ(disc->m_lpszClassName, "CObjDisc");
    EXPECT_EQ(disc->m_nObjectSize, static_cast<int>(sizeof(CObjDisc)));
    EXPECT_EQ(disc->m_wSchema, VERSIONABLE_SCHEMA | 3);
    EXPECT_EQ(disc->m_pBaseClass, RUNTIME_CLASS(CObjCircle));
    // 0xFFFF marks a class without a serialization schema, which is what DECLARE_DYNAMIC leaves.
    EXPECT_EQ(RUNTIME_CLASS(CObjShape)->m_wSchema, 0xFFFFu);
    EXPECT_EQ(RUNTIME_CLASS(CObjShape)->m_pBaseClass, RUNTIME_CLASS(CObject));
    EXPECT_EQ(RUNTIME_CLASS(CObject)->m_pBaseClass, nullptr);

    CObjDisc object;
    // Called through the base to show that the virtual function reports the real class of the
    // object.
    const CObject& asBase = object;
    EXPECT_EQ(asBase.GetRuntimeClass(), disc);
    EXPECT_TRUE(asBase.IsSerializable());
    CObjCircle circle;
    // Being creatable by name is not enough: the circle has no schema, although the disc derived
    // from it has one.
    EXPECT_FALSE(circle.IsSerializable());
}

TEST(RuntimeClass, AnObjectIsOfItsClassAndEveryBase) {
    struct Case { const CRuntimeClass* objectClass; const CRuntimeClass* kind; bool expected; };
    const Case cases[] = {
        {RUNTIME_CLASS(CObjDisc), RUNTIME_CLASS(CObjDisc), true},
        {RUNTIME_CLASS(CObjDisc), RUNTIME_CLASS(CObjCircle), true},
        {RUNTIME_CLASS(CObjDisc), RUNTIME_CLASS(CObjShape), true},
        {RUNTIME_CLASS(CObjDisc), RUNTIME_CLASS(CObject), true},
        {RUNTIME_CLASS(CObjDisc), RUNTIME_CLASS(CObjOther), false},
        {RUNTIME_CLASS(CObjCircle), RUNTIME_CLASS(CObjDisc), false},
        {RUNTIME_CLASS(CObjShape), nullptr, false},
    };
    for (const Case& c : cases) {
        // IsDerivedFrom gives an integer BOOL; the comparison with 0 makes it a bool like the
        // expected value. A null kind is answered with false.
        EXPECT_EQ(c.objectClass->IsDerivedFrom(c.kind) != 0, c.expected)
            << c.objectClass->m_lpszClassName << " / " << (c.kind ? c.kind->m_lpszClassName : "null");
    }
    // CreateObject hands over a new object, which the smart pointer deletes through CObject.
    std::unique_ptr<CObject> disc(RUNTIME_CLASS(CObjDisc)->CreateObject());
    EXPECT_TRUE(disc->IsKindOf(RUNTIME_CLASS(CObjShape)));
    EXPECT_FALSE(disc->IsKindOf(RUNTIME_CLASS(CObjOther)));
}

TEST(RuntimeClass, ClassesAreFoundAndCreatedByTheirExactName) {
    EXPECT_EQ(CRuntimeClass::FromName("CObjDisc"), RUNTIME_CLASS(CObjDisc));
    EXPECT_EQ(CRuntimeClass::FromName(u"CObjDisc"), RUNTIME_CLASS(CObjDisc));
    EXPECT_EQ(CRuntimeClass::FromName("CObjShape"), RUNTIME_CLASS(CObjShape));
    EXPECT_EQ(CRuntimeClass::FromName("CObject"), RUNTIME_CLASS(CObject));
    EXPECT_EQ(CRuntimeClass::FromName("cobjdisc"), nullptr);
    EXPECT_EQ(CRuntimeClass::FromName("CObjDis"), nullptr);
    // A wide name with a character outside ASCII must fail, not match after that character is
    // dropped.
    EXPECT_EQ(CRuntimeClass::FromName(u"CObjDisc\u00E9"), nullptr);
    EXPECT_EQ(CRuntimeClass::FromName(static_cast<LPCSTR>(nullptr)), nullptr);

    std::unique_ptr<CObject> circle(CRuntimeClass::CreateObject(u"CObjCircle"));
    ASSERT_NE(circle, nullptr);
    EXPECT_EQ(circle->GetRuntimeClass(), RUNTIME_CLASS(CObjCircle));
    // The cast relies on the class check just above; 1.5 shows that the constructor ran.
    EXPECT_EQ(static_cast<CObjCircle*>(circle.get())->radius, 1.5);
    // Without a factory there is nothing to create.
    EXPECT_EQ(CRuntimeClass::CreateObject("CObjShape"), nullptr);
    EXPECT_EQ(CRuntimeClass::CreateObject("CObjNothing"), nullptr);
}

TEST(RuntimeClass, AClassLeavesTheRegistryWithItsRegistration) {
    // Filled in by hand in field order: name, size, schema, no factory, base. It is static, so the
    // record outlives the registration that points to it.
    static CRuntimeClass transient = {"CObjTransient", 8, 1, nullptr, RUNTIME_CLASS(CObject)};
    {
        AFX_CLASSINIT registration(&transient);
        // Only the lifetime of the registration object decides whether the name is found; the
        // record itself still exists after the block.
        EXPECT_EQ(CRuntimeClass::FromName("CObjTransient"), &transient);
    }
    EXPECT_EQ(CRuntimeClass::FromName("CObjTransient"), nullptr);
}

}  // namespace
