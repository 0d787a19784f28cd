/*
 * Defines small interfaces and classes on top of the Object<Derived, Interfaces...> template, then
 * checks the COM behaviour it supplies: QueryInterface over the listed interfaces and their bases,
 * one IUnknown identity, reference counting, failure in finalConstruct, the aggregation rules and
 * reentrant finalRelease. gDestroyed counts destructor runs and the fixture checks that
 * moduleObjectCount returns to its starting value, so every test must release all it creates.
 */
#include <gtest/gtest.h>

#include "platform/com/ComPtr.h"
#include "platform/com/Object.h"

namespace orv::com {
namespace {

// BaseInterface names the parent interface; a Gadget lists only IGadget and IOther, yet the test
// below expects it to answer IWidget and IUnknown through this chain.
class IWidget : public IUnknown {
public:
    static constexpr Guid kIid = Guid::parse("{5D3F5B0A-1B6E-4F6B-9A6C-0C3C2B1A0001}");
    using BaseInterface = IUnknown;
    virtual HRESULT ping(INT* value) = 0;
};

class IGadget : public IWidget {
public:
    static constexpr Guid kIid = Guid::parse("{5D3F5B0A-1B6E-4F6B-9A6C-0C3C2B1A0002}");
    using BaseInterface = IWidget;
    virtual HRESULT pong(INT* value) = 0;
};

class IOther : public IUnknown {
public:
    static constexpr Guid kIid = Guid::parse("{5D3F5B0A-1B6E-4F6B-9A6C-0C3C2B1A0003}");
    using BaseInterface = IUnknown;
    virtual HRESULT other(INT* value) = 0;
};

// No class here implements this IID, so asking for it must fail with E_NOINTERFACE.
constexpr Guid kNotImplemented = Guid::parse("{5D3F5B0A-1B6E-4F6B-9A6C-0C3C2B1A00FF}");

// Incremented by every test class's destructor and reset in SetUp, so each test counts only its
// own destructions.
int gDestroyed = 0;

class Gadget : public Object<Gadget, IGadget, IOther> {
public:
    // Set to false, createInstance with an outer object returns CLASS_E_NOAGGREGATION, as checked
    // below.
    static constexpr bool kAggregatable = false;
    Gadget() = default;
    explicit Gadget(INT seed) : seed_(seed) {}
    ~Gadget() override { ++gDestroyed; }
    // Each method adds a different offset to the seed, so the result shows which method ran: with
    // seed 10, ping gives 11, pong 12 and other 13.
    HRESULT ping(INT* v) override { *v = seed_ + 1; return S_OK; }
    HRESULT pong(INT* v) override { *v = seed_ + 2; return S_OK; }
    HRESULT other(INT* v) override { *v = seed_ + 3; return S_OK; }

private:
    INT seed_ = 0;
};

class Failing : public Object<Failing, IWidget> {
public:
    ~Failing() override { ++gDestroyed; }
    // A failing finalConstruct makes createInstance return this code, destroy the object and leave
    // the out pointer null.
    HRESULT finalConstruct() { return E_ACCESSDENIED; }
    HRESULT ping(INT*) override { return S_OK; }
};

// Aggregatable: IOther can be lent to an outer object.
class Part : public Object<Part, IOther> {
public:
    ~Part() override { ++gDestroyed; }
    HRESULT other(INT* v) override { *v = 33; return S_OK; }
};

// Holds a Part aggregated and exposes its IOther as its own.
class Whole : public Object<Whole, IWidget> {
public:
    ~Whole() override { ++gDestroyed; }
    HRESULT finalConstruct() {
        // The part is created with this object's controlling unknown as its outer and is asked for
        // IUnknown, the only interface an aggregated object may hand back.
        return Part::createInstance(controllingUnknown(), IUnknown::kIid, part_.putVoid());
    }
    // Answers IOther by asking the part, which is how whole.as<IOther>() succeeds; every other
    // unlisted IID is refused.
    HRESULT queryInterfaceExtra(REFIID iid, void** object) {
        if (iid == IOther::kIid) return part_->QueryInterface(iid, object);
        return E_NOINTERFACE;
    }
    HRESULT ping(INT* v) override { *v = 11; return S_OK; }

private:
    ComPtr<IUnknown> part_;
};

// AddRef then Release leaves the count unchanged and returns it, giving the current count without
// a separate accessor.
ULONG countOf(IUnknown* p) {
    p->AddRef();
    return p->Release();
}

class ComObject : public ::testing::Test {
protected:
    void SetUp() override {
        gDestroyed = 0;
        baseline_ = moduleObjectCount();
    }
    // Fails the test if any object it made is still alive when it ends.
    void TearDown() override { EXPECT_EQ(moduleObjectCount(), baseline_); }
    long baseline_ = 0;
};

TEST_F(ComObject, AnswersEveryInterfaceOfItsMapAndNoOther) {
    ComPtr<IGadget> gadget;
    ASSERT_EQ(Gadget::create(gadget, 10), S_OK);
    struct Case {
        Guid iid;
        HRESULT expected;
    };
    for (const Case& c : {Case{IUnknown::kIid, S_OK}, Case{IWidget::kIid, S_OK}, Case{IGadget::kIid, S_OK},
                          Case{IOther::kIid, S_OK}, Case{kNotImplemented, E_NOINTERFACE}}) {
        // Starting from a non-null value proves that a failed QueryInterface writes null rather
        // than leaving the old pointer.
        void* p = reinterpret_cast<void*>(1);
        EXPECT_EQ(gadget->QueryInterface(c.iid, &p), c.expected) << c.iid.toString();
        if (SUCCEEDED(c.expected)) {
            static_cast<IUnknown*>(p)->Release();
        } else {
            EXPECT_EQ(p, nullptr);
        }
    }
    // A null out pointer is rejected with E_POINTER.
    EXPECT_EQ(gadget->QueryInterface(IUnknown::kIid, nullptr), E_POINTER);
    // Each interface reaches its own methods.
    ComPtr<IOther> other = gadget.as<IOther>();
    INT v = 0;
    other->other(&v);
    EXPECT_EQ(v, 13);
    // The IWidget view reaches ping on the same object, so with seed 10 it gives 11.
    gadget.as<IWidget>()->ping(&v);
    EXPECT_EQ(v, 11);
}

TEST_F(ComObject, HasOneIdentity) {
    ComPtr<IGadget> gadget;
    ASSERT_EQ(Gadget::create(gadget), S_OK);
    ComPtr<IOther> other = gadget.as<IOther>();
    EXPECT_EQ(gadget.as<IUnknown>().get(), other.as<IUnknown>().get());
}

TEST_F(ComObject, CountsReferencesAndLivesUntilTheLastRelease) {
    IGadget* raw = nullptr;
    ASSERT_EQ(Gadget::create(&raw), S_OK);
    EXPECT_EQ(moduleObjectCount(), baseline_ + 1);
    // create hands back one reference, so the first AddRef returns 2.
    EXPECT_EQ(raw->AddRef(), 2u);
    IOther* other = nullptr;
    // This QueryInterface takes the IID from the pointer's type and adds a reference, bringing the
    // count to 3.
    ASSERT_EQ(raw->QueryInterface(&other), S_OK);
    EXPECT_EQ(countOf(raw), 3u);
    EXPECT_EQ(raw->Release(), 2u);
    EXPECT_EQ(other->Release(), 1u);
    // Two of the three references are gone, so the object must still be alive.
    EXPECT_EQ(gDestroyed, 0);
    EXPECT_EQ(raw->Release(), 0u);
    EXPECT_EQ(gDestroyed, 1);
}

TEST_F(ComObject, FailedConstructionDestroysTheObject) {
    void* p = reinterpret_cast<void*>(1);
    // The outer is null, so this is a plain creation that fails only in finalConstruct.
    EXPECT_EQ(Failing::createInstance(nullptr, IWidget::kIid, &p), E_ACCESSDENIED);
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(gDestroyed, 1);
}

TEST_F(ComObject, RefusesAggregationWhereCOMDoes) {
    ComPtr<IGadget> outer;
    ASSERT_EQ(Gadget::create(outer), S_OK);
    void* p = nullptr;
    // Not aggregatable.
    EXPECT_EQ(Gadget::createInstance(outer.get(), IUnknown::kIid, &p), CLASS_E_NOAGGREGATION);
    // Aggregatable, but an aggregated object must be asked for IUnknown.
    EXPECT_EQ(Part::createInstance(outer.get(), IOther::kIid, &p), CLASS_E_NOAGGREGATION);
    EXPECT_EQ(p, nullptr);
}

TEST_F(ComObject, AggregatedPartDelegatesToItsWhole) {
    ComPtr<IWidget> whole;
    ASSERT_EQ(Whole::create(whole), S_OK);
    // The whole and its part each count as a live module object.
    EXPECT_EQ(moduleObjectCount(), baseline_ + 2);
    // The part holds the controlling unknown without adding a reference to it, so the whole still
    // has a count of 1.
    EXPECT_EQ(countOf(whole.get()), 1u);

    ComPtr<IOther> other = whole.as<IOther>();  // the part's interface
    ASSERT_TRUE(other);
    INT v = 0;
    other->other(&v);
    EXPECT_EQ(v, 33);
    // The reference taken through the part counts on the whole.
    EXPECT_EQ(countOf(whole.get()), 2u);
    // QueryInterface through the part reaches the whole's interfaces and identity.
    EXPECT_EQ(other.as<IWidget>().get(), whole.get());
    EXPECT_EQ(other.as<IUnknown>().get(), whole.as<IUnknown>().get());
    // IGadget is neither in the whole's list nor answered by queryInterfaceExtra, so the part
    // forwards the request and gets nothing.
    EXPECT_FALSE(other.as<IGadget>());

    other.reset();
    EXPECT_EQ(countOf(whole.get()), 1u);
    whole.reset();
    // Releasing the last reference to the whole also destroys the part it holds.
    EXPECT_EQ(gDestroyed, 2);  // the whole and its part
}

TEST_F(ComObject, FinalReleaseMayPassTheObjectAround) {
    struct Resurrecting : Object<Resurrecting, IWidget> {
        void finalRelease() {
            // Using the object while it is being released must not free it twice.
            AddRef();
            Release();
        }
        HRESULT ping(INT*) override { return S_OK; }
    };
    ComPtr<IWidget> w;
    ASSERT_EQ(Resurrecting::create(w), S_OK);
    // Dropping the only reference runs finalRelease; the test passes when this does not crash and
    // TearDown finds the count back at its start.
    w.reset();
}

}  // namespace
}  // namespace orv::com
