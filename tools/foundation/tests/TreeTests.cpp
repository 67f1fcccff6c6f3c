// Trees: linking (AddRight keeping the parent and the former neighbour), removal and the
// order of deletion, pre-order walks and the traversal modes, search, copies and clones, and
// the tree stream against hand-written bytes, with truncated, damaged and very deep streams.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/Archive.h"
#include "platform/core/Exceptions.h"
#include "platform/core/MemFile.h"
#include "platform/core/TextCodec.h"
#include "platform/core/UserPrompt.h"
#include "tools/foundation/Tree.h"
#include "tools/foundation/tests/CustomDataTestSupport.h"

namespace {

using bag_test::Bytes;

constexpr UINT kLabelId = 'LABL';
// Set by Clone and not by Copy, so counting nodes with this bit tells clones from copies. The
// flags that the tests set themselves (5, 6, 7, 0x30, 0x42) leave it clear.
constexpr UINT kClonedFlag = 0x100;

}  // namespace

// A node named by a label in its bag. Labels starting with '!' refuse to be copied (not
// cloned); `live` counts the nodes in existence and `deleted` logs their destruction.
class CTestLabelNode : public CTreeNode {
    // The archive creates loaded nodes from the class name in the stream, which is why the class
    // needs a default constructor and why the streams below can spell out "CTestLabelNode".
    DECLARE_SERIAL(CTestLabelNode)
public:
    CTestLabelNode() { ++live; }
    // Delegates to the default constructor, so the node is counted in `live` once.
    explicit CTestLabelNode(const char* label) : CTestLabelNode() { GetCustomData().SetString(kLabelId, FromUtf8(label)); }
    // This body runs before the CTreeNode part is destroyed, so the label can still be read from
    // the bag here.
    ~CTestLabelNode() override {
        --live;
        deleted.push_back(ToUtf8(GetDisplayName()));
    }

    // A node without a label yields an empty string; labelOf then falls back to the flags.
    CString GetDisplayName() const override {
        CString label;
        GetCustomData().GetString(kLabelId, label);
        return label;
    }
    // A null answer makes CopyNode leave out the whole subtree: copying A from "A(B !C(D) F)"
    // gives "A(B F)", without D although D itself could be copied.
    CTreeNode* Copy() const override {
        if (GetDisplayName().Left(1) == u"!") return nullptr;
        return new CTestLabelNode(*this);
    }
    // Ignores the '!' prefix and marks the new node, leaving the source's flags alone.
    CTreeNode* Clone() const override {
        CTestLabelNode* clone = new CTestLabelNode(*this);
        clone->SetFlag(kClonedFlag, 1);
        return clone;
    }
    // NodeExist finds nodes through this comparison, so a temporary node with the same label is
    // enough to look one up.
    int operator==(const CTreeNode& other) const override { return GetDisplayName() == other.GetDisplayName(); }

    static int live;
    // Static, so it gathers entries from every tree in a test. A test that checks it must clear it
    // right before the operation it observes.
    static std::vector<std::string> deleted;

private:
    // Has to count as well, because a copy does not pass through the default constructor but does
    // pass through the destructor; without the increment `live` would end below zero. Being
    // private, it leaves Copy and Clone as the ways to duplicate a node.
    CTestLabelNode(const CTestLabelNode& other) : CTreeNode(other) { ++live; }
};

// VERSIONABLE_SCHEMA lets the archive accept a stream with another schema number and leave the
// decision to Serialize. The 2 is what gets written, and it matches the default schema of newClass
// below.
IMPLEMENT_SERIAL(CTestLabelNode, CTreeNode, VERSIONABLE_SCHEMA | 2)
int CTestLabelNode::live = 0;
std::vector<std::string> CTestLabelNode::deleted;

// A derived node that takes the object schema before its base reads.
class CTestSchemaNode : public CTreeNode {
    DECLARE_SERIAL(CTestSchemaNode)
public:
    void Serialize(CArchive& ar) override {
        // GetObjectSchema hands out the schema once and then resets it. The call has to come
        // before the base's Serialize: in the other order the base would get the real 2 and read
        // the full form.
        if (ar.IsLoading()) takenSchema = ar.GetObjectSchema();
        CTreeNode::Serialize(ar);
    }
    UINT takenSchema = 0;
};

IMPLEMENT_SERIAL(CTestSchemaNode, CTreeNode, VERSIONABLE_SCHEMA | 2)

namespace {

// The protected operations, for the tests.
class CTestTree : public CTree {
public:
    using CTree::CloneChilds;
    using CTree::CloneNode;
    using CTree::CopyChilds;
    using CTree::CopyNode;
    using CTree::DeleteChilds;
    using CTree::MoveNode;
};

// Gives a printable name for any pointer: "null" for a null node, the label if there is one, else
// '#' and the flags, so an unlabelled node with flags 5 reads "#5".
std::string labelOf(const CTreeNode* node) {
    if (!node) return "null";
    const std::string label = ToUtf8(node->GetDisplayName());
    return label.empty() ? "#" + std::to_string(node->GetFlags()) : label;
}

// "A(B C(D)) E": labels, children in brackets.
void addNodes(CTree& tree, CTreeNode* parent, const char*& text) {
    // `text` is a reference to the caller's pointer, so all levels of the recursion advance the
    // same position. For "A(B C(D)) E" the call for A's children returns just behind the second
    // ')', and the outer loop goes on with E.
    while (*text) {
        if (*text == ' ') {
            ++text;
            continue;
        }
        // Consumes the bracket before returning, so that the caller does not take it for the end
        // of its own level.
        if (*text == ')') {
            ++text;
            return;
        }
        std::string label;
        while (*text && *text != ' ' && *text != '(' && *text != ')') label += *text++;
        // The node is linked to its parent before its children are parsed, so nodes are created in
        // pre-order and the tree owns each one from the start.
        CTreeNode* node = new CTestLabelNode(label.c_str());
        tree.AddChild(parent, node, 1);
        if (*text == '(') addNodes(tree, node, ++text);
    }
}

// May be called again on the same tree: the new nodes go behind the existing top-level ones. An
// empty shape just makes sure that there is a root.
void build(CTree& tree, const char* shape) {
    // Setting a root deletes the former one with its nodes, so an existing root must be kept here.
    if (!tree.GetRoot()) tree.SetRoot(new CTestLabelNode("root"));
    addNodes(tree, tree.GetRoot(), shape);
}

// The shape of the children of parent in the notation of build, checking every link.
std::string describeBelow(const CTreeNode* parent) {
    // Recurses once per level, so it suits the small shapes of these tests; the deep-tree test
    // counts nodes instead.
    std::string out;
    const CTreeNode* previous = nullptr;
    for (const CTreeNode* child = CTree::GetConstChild(parent); child; child = CTree::GetConstRight(child)) {
        // The first child must have no left neighbour and each later one must point back to the
        // child just visited. A mismatch goes into the returned text, so the comparison of shapes
        // fails and names the node.
        if (CTree::GetConstParent(child) != parent || CTree::GetConstLeft(child) != previous)
            return out + " <broken links at " + labelOf(child) + ">";
        if (!out.empty()) out += ' ';
        out += labelOf(child);
        if (CTree::GetConstChild(child)) out += "(" + describeBelow(child) + ")";
        previous = child;
    }
    return out;
}

// The root is not part of the text, so a tree without nodes below it gives an empty string.
std::string describe(const CTree& tree) {
    return describeBelow(tree.GetRoot());
}

// Returns the first match in pre-order, which matters once copies have duplicated labels. The name
// "null" matches no node of these trees, so the case tables use it to pass a null pointer.
CTreeNode* find(CTree& tree, const std::string& label) {
    // The walk starts below the root and would not meet it.
    if (label == "root") return tree.GetRoot();
    for (CTreeNode* node = tree.GetFirstNode(); node; node = CTree::GetNextNode(node, nullptr))
        if (labelOf(node) == label) return node;
    return nullptr;
}

// Records the visits as "A3 B1 ..."; stops (returns 0) at the visit of stopAt.
class Recorder : public TreeTraversalCallback {
public:
    // The default empty stop text cannot match, since a visit has at least a name and a code
    // digit; such a recorder runs to the end.
    explicit Recorder(CTree* tree, std::string stop = "") : TreeTraversalCallback(tree), stopAt(std::move(stop)) {}
    // The visit is recorded before it is compared, so the one that stops the walk is still the
    // last in the list. In the expected strings code 1 marks a node without children, 3 the way
    // into a node with children and 2 the way out of it.
    int VisitNode(CTreeNode* node, int code) override {
        if (!visits.empty()) visits += ' ';
        const std::string visit = labelOf(node) + std::to_string(code);
        visits += visit;
        return visit == stopAt ? 0 : 1;
    }
    std::string visits;
    std::string stopAt;
};

// Every test leaves no node behind.
class TreeTest : public ::testing::Test {
protected:
    // The log outlives the tests and still holds what the previous one destroyed.
    void SetUp() override { CTestLabelNode::deleted.clear(); }
    // Runs after the test body has returned, when its local trees are already gone. `live` is not
    // reset between tests, so one leak also shows in the tests that follow in the same process.
    void TearDown() override { EXPECT_EQ(CTestLabelNode::live, 0) << "nodes leaked or deleted twice"; }
};

// ---------------------------------------------------------------- stream pieces

Bytes& treeClass(Bytes& b, WORD schema = 2) {
    // An archive introduces a class at its first use with the tag 0xFFFF, the schema, the length
    // of the name and the name without a terminator.
    return b.u16(0xFFFF).u16(schema).u16(5).text("CTree");
}

Bytes& newClass(Bytes& b, const char* name, WORD schema = 2) {
    return b.u16(0xFFFF).u16(schema).u16(WORD(std::char_traits<char>::length(name))).text(name);
}

Bytes& emptyBag(Bytes& b) {
    // A bag is its magic followed by the byte count of its contents, here none.
    return b.text("4SUC").u32(0);
}

// Version 2, the flags and an empty bag.
Bytes& nodeData(Bytes& b, UINT flags) {
    b.u32(2).u32(flags);
    return emptyBag(b);
}

Bytes stored(CTree& tree) {
    CMemFile file(64 * 1024);   // large steps: the deep tree's stream runs to megabytes
    {
        // The archive lives in its own block because its destructor flushes the buffer into the
        // file; the length read after the block would otherwise miss the tail.
        CArchive ar(&file, CArchive::store);
        tree.Serialize(ar);
    }
    // Must be read before Detach, which takes the buffer away from the file.
    const ULONGLONG length = file.GetLength();
    // Detach passes ownership of the buffer to this function, hence the free below.
    BYTE* block = file.Detach();
    Bytes bytes;
    bytes.vec().assign(block, block + length);
    free(block);
    return bytes;
}

// "ok", "archive <cause>", "file <cause>" or "other".
std::string loaded(CTree& tree, const Bytes& bytes) {
    // The memory file works on this buffer without owning it and wants it writable. Declared
    // first, the copy outlives both the file and the archive.
    std::vector<BYTE> copy = bytes.vec();
    CMemFile file(copy.data(), UINT(copy.size()));
    CArchive ar(&file, CArchive::load);
    std::string result = "ok";
    try {
        tree.Serialize(ar);
        // Success requires the stream to be used up, so a reader that stops too early does not
        // pass as "ok".
        if (ar.GetBytesLeftToLoad() != 0) result = "bytes left over";
    } catch (CArchiveException* e) {
        // The specific exception types are caught ahead of their base CException, which would
        // otherwise swallow them as "other". They are thrown by pointer, so each handler has to
        // call Delete.
        result = "archive " + std::to_string(e->m_cause);
        e->Delete();
    } catch (CFileException* e) {
        result = "file " + std::to_string(e->m_cause);
        e->Delete();
    } catch (CException* e) {
        result = "other";
        e->Delete();
    }
    // Closes the archive without throwing, also after a failed load, so that its destructor has
    // nothing left to do.
    ar.Abort();
    return result;
}

// The two-leaf tree: leaf A (flags 5, bag {'DGXP' = 5}) and leaf B (flags 6, empty bag).
Bytes twoLeafStream() {
    Bytes b;
    // After the root's code 4, and likewise after each node, a 1 says that children follow and a 2
    // that there are none. A 3 introduces a node and a 0 ends a chain of siblings.
    treeClass(b).u32(4).u32(1);
    newClass(b.u32(3), "CTreeNode").u32(2).u32(5);
    // The count 36 covers the bag's contents on the next line: two 16-bit words (4), four 32-bit
    // words (16), the id (4), a word (4), the type text (4) and the value (4).
    b.text("4SUC").u32(36);
    // Words are stored low byte first, so the id 'DGXP' appears in the stream as the text "PXGD".
    b.u16(1).u16(0).u32(1).u32(4).u32(0).u32(0).text("PXGD").u32(4).text("TNI ").u32(5);
    b.u32(2);
    // A class that the stream has already introduced is referred to by its index with bit 0x8000
    // set. CTree was the first and CTreeNode the second, which gives 0x8002.
    nodeData(b.u32(3).u16(0x8002), 6).u32(2);
    // The first 0 ends the chain of A and B, the second one the level of the root itself.
    b.u32(0).u32(0);
    return b;
}

// ---------------------------------------------------------------- linking

TEST_F(TreeTest, AddChildPutsTheNodeFirstOrLast) {
    CTree tree;
    // The last argument of AddChild picks the end of the chain: 0 puts the node before B, 1 behind
    // C. A null parent stands for the root.
    build(tree, "A(B C(D)) E");
    tree.AddChild(find(tree, "A"), new CTestLabelNode("first"), 0);
    tree.AddChild(find(tree, "A"), new CTestLabelNode("last"), 1);
    tree.AddChild(nullptr, new CTestLabelNode("top"), 0);
    EXPECT_EQ(describe(tree), "top A(first B C(D) last) E");
    EXPECT_EQ(CTree::GetParent(find(tree, "top")), tree.GetRoot());
}

TEST_F(TreeTest, AddRightKeepsParentAndFormerNeighbour) {
    struct Case {
        const char* after;   // "" for a null node: the root
        const char* shape;
    };
    // The root has no siblings, so adding to its right appends to its children; a null node does
    // the same.
    const Case cases[] = {
        {"B", "A(B X(Y) C(D)) E"},
        {"C", "A(B C(D) X(Y)) E"},
        {"A", "A(B C(D)) X(Y) E"},
        {"E", "A(B C(D)) E X(Y)"},
        {"root", "A(B C(D)) E X(Y)"},
        {"", "A(B C(D)) E X(Y)"},
    };
    for (const Case& c : cases) {
        CTree tree;
        build(tree, "A(B C(D)) E");
        CTree added;
        build(added, "X(Y)");
        CTreeNode* x = find(added, "X");
        // X has to leave its first tree before it is linked into the second, or both trees would
        // delete it. It brings its child along, which shows that a whole subtree is linked.
        added.RemoveNode(x);
        CTreeNode* after = *c.after ? find(tree, c.after) : nullptr;
        tree.AddRight(after, x);
        // describe checks every parent and left link on the way.
        EXPECT_EQ(describe(tree), c.shape) << "after " << c.after;
        EXPECT_EQ(CTree::GetDepth(find(tree, "Y")), CTree::GetDepth(x) + 1) << c.after;
    }
}

TEST_F(TreeTest, RemoveAndDeleteAnswerTheNeighbourAndDeleteChildrenFirst) {
    struct Case {
        const char* node;
        bool remove;   // RemoveNode, else DeleteNode
        const char* answer;
        const char* shape;
        const char* deleted;   // by the operation itself
    };
    // The answer is the left neighbour, or the parent if there is none: B for C, A for B, the root
    // for A. The root itself answers null and stays: deleting it removes the nodes below it,
    // removing it changes nothing.
    const Case cases[] = {
        {"C", false, "B", "A(B) E", "D C"},
        {"B", false, "A", "A(C(D)) E", "B"},
        {"A", false, "root", "E", "B D C A"},
        {"E", false, "A", "A(B C(D))", "E"},
        {"root", false, "null", "", "B D C A E"},
        {"C", true, "B", "A(B) E", ""},
        {"A", true, "root", "E", ""},
        {"root", true, "null", "A(B C(D)) E", ""},
    };
    for (const Case& c : cases) {
        // The tree of the previous case logged its nodes when it was destroyed.
        CTestLabelNode::deleted.clear();
        CTree tree;
        build(tree, "A(B C(D)) E");
        CTreeNode* node = find(tree, c.node);
        CTreeNode* answer = c.remove ? tree.RemoveNode(node) : tree.DeleteNode(node);
        EXPECT_EQ(labelOf(answer), c.answer) << c.node;
        EXPECT_EQ(describe(tree), c.shape) << c.node;
        std::string deleted;
        for (const std::string& d : CTestLabelNode::deleted) deleted += (deleted.empty() ? "" : " ") + d;
        EXPECT_EQ(deleted, c.deleted) << c.node;
        ASSERT_NE(tree.GetRoot(), nullptr);
        // `c.remove` is tested first, so the pointer of a deleted node is not looked at again. The
        // root is left out because RemoveNode does not detach it.
        if (c.remove && node != tree.GetRoot()) {
            // The caller owns the removed subtree, whole and unlinked.
            EXPECT_EQ(CTree::GetParent(node), nullptr);
            EXPECT_EQ(CTree::GetRight(node), nullptr);
            EXPECT_EQ(CTree::GetLeft(node), nullptr);
            CTestLabelNode::deleted.clear();
            tree.DeleteNode(node);
            // Children go first, so the last entry in the log is the removed node itself.
            EXPECT_EQ(CTestLabelNode::deleted.back(), c.node);
        }
    }
}

TEST_F(TreeTest, TheTreeDeletesEverythingAndTheRootLast) {
    {
        CTree tree;
        build(tree, "A(B C(D)) E");
        // DeleteAll keeps the root, which is the one node still alive in the check below.
        tree.DeleteAll();
        EXPECT_TRUE(tree.IsEmpty());
        EXPECT_EQ(CTestLabelNode::live, 1);
        build(tree, "F(G)");
        // A new root replaces the old one, which goes with its nodes.
        tree.SetRoot(new CTestLabelNode("new root"));
        EXPECT_EQ(CTestLabelNode::live, 1);
        build(tree, "H(I) J");
        // Cleared at the end of the block, so the log compared below holds just what the tree's
        // destructor deletes.
        CTestLabelNode::deleted.clear();
    }
    EXPECT_EQ(CTestLabelNode::deleted, (std::vector<std::string>{"I", "H", "J", "new root"}));
}

TEST_F(TreeTest, MoveNodeRefusesToMoveANodeBelowItself) {
    struct Case {
        const char* node;
        const char* newParent;
        int result;
        const char* shape;
    };
    // A refused move returns 0 and leaves the shape alone. Null is refused as a parent here,
    // unlike in AddChild. D moved to the root shows that the moved node becomes the first child.
    const Case cases[] = {
        {"C", "E", 1, "A(B) E(C(D))"},
        {"E", "B", 1, "A(B(E) C(D))"},
        {"D", "root", 1, "D A(B C) E"},
        {"A", "D", 0, "A(B C(D)) E"},
        {"A", "A", 0, "A(B C(D)) E"},
        {"A", "null", 0, "A(B C(D)) E"},
    };
    for (const Case& c : cases) {
        CTestTree tree;
        build(tree, "A(B C(D)) E");
        EXPECT_EQ(tree.MoveNode(find(tree, c.node), find(tree, c.newParent)), c.result) << c.node << " to " << c.newParent;
        EXPECT_EQ(describe(tree), c.shape) << c.node << " to " << c.newParent;
    }
}

// ---------------------------------------------------------------- walks

TEST_F(TreeTest, PreOrderWalksStayInsideTheirSubtree) {
    CTree tree;
    build(tree, "A(B C(D)) E(F)");
    struct Case {
        const char* from;
        const char* order;
    };
    const Case cases[] = {{"root", "A B C D E F"}, {"A", "B C D"}, {"C", "D"}, {"D", ""}, {"E", "F"}};
    for (const Case& c : cases) {
        CTreeNode* from = find(tree, c.from);
        std::string order;
        // The starting node is not part of its own walk. Passing it to GetNextNode as the limit
        // ends the walk at the last node below it; without that, a walk from A would continue with
        // E.
        for (CTreeNode* n = tree.GetFirstNode(from); n; n = CTree::GetNextNode(n, from))
            order += (order.empty() ? "" : " ") + labelOf(n);
        EXPECT_EQ(order, c.order) << c.from;
    }
    EXPECT_EQ(CTree::GetNextNode(nullptr, nullptr), nullptr);
}

TEST_F(TreeTest, CountsAndDepths) {
    CTree tree;
    build(tree, "A(B C(D)) E");
    struct Case {
        const char* node;
        int all;
        int direct;
        int depth;
    };
    // The second argument of GetChildNbr selects between all descendants (0) and direct children
    // (1), and the node itself is not counted: A has B, C and D below it, so 3 and 2.
    const Case cases[] = {
        {"root", 5, 2, 0}, {"A", 3, 2, 1}, {"C", 1, 1, 2}, {"D", 0, 0, 3}, {"E", 0, 0, 1}, {"null", 0, 0, 0},
    };
    for (const Case& c : cases) {
        CTreeNode* node = find(tree, c.node);
        EXPECT_EQ(CTree::GetChildNbr(node, 0), c.all) << c.node;
        EXPECT_EQ(CTree::GetChildNbr(node, 1), c.direct) << c.node;
        EXPECT_EQ(CTree::GetDepth(node), c.depth) << c.node;
    }
}

TEST_F(TreeTest, TraversalModes) {
    struct Case {
        const char* start;
        int mode;
        const char* stopAt;
        const char* visits;
    };
    // Modes 0 and 1 walk everything below the start, mode 2 its direct children with no visit on
    // the way out. Mode 3 begins behind the start, wraps around at the end of the tree and ends on
    // entering the start again: from C it sees D, leaves C and A, visits E, then A and B, and ends
    // with C3.
    const Case cases[] = {
        {"root", 1, "", "A3 B1 C3 D1 C2 A2 E1"},
        {"root", 0, "", "A3 B1 C3 D1 C2 A2 E1"},
        {"null", 1, "", "A3 B1 C3 D1 C2 A2 E1"},
        {"A", 1, "", "B1 C3 D1 C2"},
        {"C", 1, "", "D1"},
        {"D", 1, "", ""},
        {"root", 2, "", "A3 E1"},
        {"A", 2, "", "B1 C3"},
        {"C", 3, "", "D1 C2 A2 E1 A3 B1 C3"},
        {"E", 3, "", "A3 B1 C3 D1 C2 A2 E1"},
        {"D", 3, "", "C2 A2 E1 A3 B1 C3 D1"},
        // From the root the circular walk sees the whole tree once and ends.
        {"root", 3, "", "A3 B1 C3 D1 C2 A2 E1"},
        {"root", 1, "C3", "A3 B1 C3"},
        {"root", 1, "C2", "A3 B1 C3 D1 C2"},
        {"C", 3, "E1", "D1 C2 A2 E1"},
    };
    for (const Case& c : cases) {
        CTree tree;
        build(tree, "A(B C(D)) E");
        Recorder recorder(&tree, c.stopAt);
        tree.DoTraversal(find(tree, c.start), c.mode, &recorder);
        EXPECT_EQ(recorder.visits, c.visits) << c.start << " mode " << c.mode;
    }
}

TEST_F(TreeTest, TraversalOfASingleNodeAndOfAnEmptyTree) {
    CTree tree;
    build(tree, "C");
    Recorder circular(&tree);
    // Nothing follows the only node, so the circular walk wraps at once and visits the start
    // itself.
    tree.DoTraversal(find(tree, "C"), 3, &circular);
    EXPECT_EQ(circular.visits, "C1");
    tree.DeleteAll();
    for (int mode : {1, 2, 3}) {
        Recorder recorder(&tree);
        tree.DoTraversal(nullptr, mode, &recorder);
        EXPECT_EQ(recorder.visits, "") << mode;
    }
}

TEST_F(TreeTest, NodeExistFindsTheFirstEqualNode) {
    CTree tree;
    build(tree, "A(B C(D)) E");
    struct Case {
        int mode;
        const char* start;
        const char* lookedFor;
        const char* found;
    };
    // The start and mode limit the search as in a traversal: from A, mode 1 does not reach E. The
    // root is compared too, even when the start is A, as the case that looks for "root" shows.
    const Case cases[] = {
        {1, "root", "D", "D"}, {1, "A", "E", "null"}, {2, "root", "D", "null"}, {2, "root", "E", "E"},
        {3, "C", "E", "E"},    {3, "D", "B", "B"},    {1, "A", "root", "root"}, {1, "root", "Z", "null"},
    };
    for (const Case& c : cases) {
        // A separate node on the stack, equal by label. It is not linked into the tree and is gone
        // after each case, so the count in TearDown still works out.
        CTestLabelNode lookedFor(c.lookedFor);
        EXPECT_EQ(labelOf(tree.NodeExist(c.mode, find(tree, c.start), &lookedFor)), c.found) << c.lookedFor;
    }
    // The base node's comparison says equal to anything: the root is the answer.
    CTreeNode anyNode;
    EXPECT_EQ(tree.NodeExist(1, nullptr, &anyNode), tree.GetRoot());
}

// ---------------------------------------------------------------- copies and clones

TEST_F(TreeTest, CopiesAndClonesKeepTheOrderOfTheirSource) {
    struct Case {
        const char* shape;
        const char* what;   // node or first of the chain
        const char* where;
        int operation;      // 0 CopyNode with children, 1 without, 2 CopyChilds, 3 CloneNode, 4 CloneChilds
        const char* result; // the node made, for CopyNode and CloneNode
        const char* after;
        int cloned;         // nodes that their Clone marked
    };
    // Copying C below its own child D stays finite: the result is C(D(C(D))), the shape C had
    // before the copy. CopyChilds and CloneChilds take the given node and its right neighbours, so
    // B brings C(D) along. For a null target, CopyNode and CopyChilds use the root, while
    // CloneNode makes nothing and returns null.
    const Case cases[] = {
        {"A(B C(D)) E", "A", "E", 0, "A", "A(B C(D)) E(A(B C(D)))", 0},
        {"A(B C(D)) E", "A", "E", 1, "A", "A(B C(D)) E(A)", 0},
        {"A(B C(D)) E", "A", "null", 0, "A", "A(B C(D)) E A(B C(D))", 0},
        {"A(B C(D)) E", "A", "A", 0, "A", "A(B C(D) A(B C(D))) E", 0},
        {"A(B C(D)) E", "C", "D", 0, "C", "A(B C(D(C(D)))) E", 0},
        {"A(B !C(D) F) E", "A", "E", 0, "A", "A(B !C(D) F) E(A(B F))", 0},
        {"A(B !C(D)) E", "!C", "E", 0, "null", "A(B !C(D)) E", 0},
        {"A(B C(D)) E", "B", "E", 2, "", "A(B C(D)) E(B C(D))", 0},
        {"A(B C(D)) E", "C", "null", 2, "", "A(B C(D)) E C(D)", 0},
        {"A(B C(D)) E", "B", "C", 2, "", "A(B C(D B C(D))) E", 0},
        {"A(B !C(D)) E", "A", "E", 3, "A", "A(B !C(D)) E(A(B !C(D)))", 4},
        {"A(B C(D)) E", "A", "null", 3, "null", "A(B C(D)) E", 0},
        {"A(B C(D)) E", "B", "E", 4, "", "A(B C(D)) E(B C(D))", 3},
    };
    for (const Case& c : cases) {
        CTestTree tree;
        build(tree, c.shape);
        CTreeNode* what = find(tree, c.what);
        CTreeNode* where = find(tree, c.where);
        CTreeNode* made = nullptr;
        switch (c.operation) {
            case 0: made = tree.CopyNode(what, where, 1); break;
            case 1: made = tree.CopyNode(what, where, 0); break;
            case 2: tree.CopyChilds(what, where); break;
            case 3: made = tree.CloneNode(what, where, 1); break;
            case 4: tree.CloneChilds(what, where); break;
        }
        // CopyChilds and CloneChilds return nothing to compare.
        if (c.operation != 2 && c.operation != 4) {
            EXPECT_EQ(labelOf(made), c.result) << c.what << " into " << c.where;
            EXPECT_TRUE(!made || made != what);
        }
        EXPECT_EQ(describe(tree), c.after) << c.what << " into " << c.where << " operation " << c.operation;
        int cloned = 0;
        // Counts over the whole tree, sources included, so a flag set on the source by mistake
        // would show too. Cloning A(B !C(D)) has to mark four nodes.
        for (CTreeNode* n = tree.GetFirstNode(); n; n = CTree::GetNextNode(n, nullptr))
            cloned += (n->GetFlags() & kClonedFlag) != 0;
        EXPECT_EQ(cloned, c.cloned) << c.what << " into " << c.where << " operation " << c.operation;
    }
}

// ---------------------------------------------------------------- the tree stream

TEST_F(TreeTest, EmptyTreeStream) {
    Bytes expected;
    treeClass(expected).u32(4).u32(2).u32(0);

    CTree tree;
    tree.SetRoot(new CTestLabelNode("root"));
    // Flags and data on the root would change the bytes if they were written.
    tree.GetRoot()->SetFlag(0x30, 1);
    tree.GetRoot()->GetCustomData().SetInt('DGXP', 5);   // the root's own data is not stored
    EXPECT_EQ(stored(tree).vec(), expected.vec());

    CTree loadedTree;
    loadedTree.SetRoot(new CTestLabelNode("root"));
    EXPECT_EQ(loaded(loadedTree, expected), "ok");
    EXPECT_TRUE(loadedTree.IsEmpty());
}

TEST_F(TreeTest, TwoLeafTreeStream) {
    CTree tree;
    tree.SetRoot(new CTestLabelNode("root"));
    // Plain CTreeNode objects have no label, so describe shows them by their flags.
    CTreeNode* a = new CTreeNode;
    a->SetFlag(5, 1);
    a->GetCustomData().SetInt('DGXP', 5);
    CTreeNode* b = new CTreeNode;
    b->SetFlag(6, 1);
    tree.AddChild(nullptr, a, 1);
    tree.AddChild(nullptr, b, 1);
    EXPECT_EQ(stored(tree).vec(), twoLeafStream().vec());

    CTree back;
    back.SetRoot(new CTestLabelNode("root"));
    ASSERT_EQ(loaded(back, twoLeafStream()), "ok");
    EXPECT_EQ(describe(back), "#5 #6");
    CTreeNode* first = back.GetFirstNode();
    EXPECT_EQ(first->GetRuntimeClass(), RUNTIME_CLASS(CTreeNode));
    int value = 0;
    EXPECT_EQ(first->GetCustomData().GetInt('DGXP', value), 1);
    EXPECT_EQ(value, 5);
    EXPECT_FALSE(CTree::GetRight(first)->GetCustomData().HasData());
}

TEST_F(TreeTest, StreamRoundTripOfDerivedNodesAppendsBehindExistingNodes) {
    CTree source;
    build(source, "A(B C(D)) E");
    // The labels travel in the bags; this flag shows that the flags come back as well.
    find(source, "C")->SetFlag(0x42, 1);
    const Bytes bytes = stored(source);

    CTree target;
    build(target, "X(Y)");
    ASSERT_EQ(loaded(target, bytes), "ok");
    EXPECT_EQ(describe(target), "X(Y) A(B C(D)) E");
    EXPECT_EQ(find(target, "C")->GetFlags(), 0x42u);
    EXPECT_EQ(find(target, "D")->GetRuntimeClass(), RUNTIME_CLASS(CTestLabelNode));
}

TEST_F(TreeTest, NodeSchemasBelowTwoReadTheFlagsAlone) {
    struct Case {
        const char* className;
        WORD schema;
        bool fullForm;   // version word, flags and bag; else the flags alone
    };
    const Case cases[] = {
        {"CTreeNode", 2, true},
        {"CTreeNode", 3, true},
        {"CTreeNode", 1, false},
        {"CTreeNode", 0, false},
        // The derived class takes the schema: the base sees all ones, which is below 2.
        {"CTestSchemaNode", 2, false},
    };
    for (const Case& c : cases) {
        Bytes b;
        treeClass(b).u32(4).u32(1);
        newClass(b.u32(3), c.className, c.schema);
        // The two forms cannot be mistaken for each other. Read as flags alone, the full form
        // would give flags 9 and then the unknown code 7; read in full, the short form would find
        // a 0 where the bag's magic belongs.
        if (c.fullForm)
            emptyBag(b.u32(9).u32(7)).u32(2);   // any version word
        else
            b.u32(7).u32(2);
        b.u32(0).u32(0);
        CTree tree;
        tree.SetRoot(new CTestLabelNode("root"));
        ASSERT_EQ(loaded(tree, b), "ok") << c.className << " schema " << c.schema;
        EXPECT_EQ(describe(tree), "#7") << c.className << " schema " << c.schema;
    }
}

TEST_F(TreeTest, MalformedStreamsAreRejectedAndAddNothing) {
    struct Case {
        const char* what;
        Bytes bytes;
        const char* result;
    };
    std::vector<Case> cases;
    auto add = [&cases](const char* what, Bytes b, const char* result) { cases.push_back({what, std::move(b), result}); };
    {
        Bytes b;
        // The tree accepts its own schema 2 alone and refuses both neighbours, whereas a node
        // class with schema 3 is read.
        add("tree schema 1", treeClass(b, 1).u32(4).u32(2).u32(0), "archive 5");
    }
    {
        Bytes b;
        add("tree schema 3", treeClass(b, 3).u32(4).u32(2).u32(0), "archive 5");
    }
    {
        Bytes b;
        add("no tree class", newClass(b, "CTreeNode").u32(4).u32(2).u32(0), "archive 6");
    }
    {
        Bytes b;
        add("unknown code", treeClass(b).u32(4).u32(1).u32(7).u32(2).u32(0).u32(0), "archive 1");
    }
    {
        Bytes b;
        add("code 4 among the root's children", treeClass(b).u32(4).u32(1).u32(4).u32(2).u32(0).u32(0), "archive 1");
    }
    {
        Bytes b;
        treeClass(b).u32(4).u32(1);
        // The 1 after this node announces children, so the following 4 is met inside a child
        // chain.
        nodeData(newClass(b.u32(3), "CTreeNode"), 1).u32(1);
        add("code 4 deeper down", b.u32(4).u32(2).u32(0).u32(0).u32(0), "archive 1");
    }
    {
        Bytes b;
        treeClass(b).u32(4).u32(1);
        nodeData(newClass(b.u32(3), "CTreeNode"), 1).u32(2);
        add("unknown code after a node", b.u32(9).u32(2).u32(0).u32(0), "archive 1");
    }
    {
        Bytes b;
        // Index 1 refers to the CTree class, which the archive knows but which is not a node
        // class. The next case names the same class in full.
        treeClass(b).u32(4).u32(1).u32(3).u16(0x8001);
        add("the tree's class for a node", nodeData(b, 1).u32(2).u32(0).u32(0), "archive 6");
    }
    {
        Bytes b;
        treeClass(b).u32(4).u32(1);
        add("a known class that is no node", nodeData(newClass(b.u32(3), "CTree"), 1).u32(2).u32(0).u32(0), "archive 6");
    }
    {
        Bytes b;
        treeClass(b).u32(4).u32(1);
        add("an unknown class", nodeData(newClass(b.u32(3), "CNoSuchNode"), 1).u32(2).u32(0).u32(0), "archive 6");
    }
    {
        Bytes b;
        // Without bit 0x8000 the tag refers to an object, and a class is expected here.
        treeClass(b).u32(4).u32(1).u32(3).u16(0x0001);
        add("an object reference for a class", nodeData(b, 1).u32(2).u32(0).u32(0), "archive 5");
    }
    {
        Bytes b = twoLeafStream();
        // The last byte is the highest of its word, so the chain end 0 turns into 0x01000000.
        b.vec()[b.vec().size() - 1] = 0x01;   // the last chain end becomes an unknown code
        add("a damaged last word", b, "archive 1");
    }

    for (const Case& c : cases) {
        CTree tree;
        // Keeps the error from opening a message box during the test.
        tree.SetSilent(1);
        build(tree, "X(Y)");
        EXPECT_EQ(loaded(tree, c.bytes), c.result) << c.what;
        // The nodes from before the load must survive, and the ones read before the error must be
        // gone.
        EXPECT_EQ(describe(tree), "X(Y)") << c.what;
    }
}

TEST_F(TreeTest, TruncatedAndDamagedStreamsLeaveTheTreeAsItWas) {
    const Bytes whole = twoLeafStream();
    // Tries each proper prefix, from no bytes at all to one byte short of the whole.
    for (size_t length = 0; length < whole.vec().size(); ++length) {
        Bytes cut;
        cut.vec().assign(whole.vec().begin(), whole.vec().begin() + length);
        CTree tree;
        tree.SetSilent(1);
        build(tree, "X");
        const std::string result = loaded(tree, cut);
        // Where the cut falls decides which of the two exception types is raised, so both are
        // accepted; "bytes left over" and "other" are not.
        EXPECT_TRUE(result.rfind("archive", 0) == 0 || result.rfind("file", 0) == 0) << length << ": " << result;
        EXPECT_EQ(describe(tree), "X") << length;
    }

    // A's bag with a damaged magic, and with a blob longer than the stream.
    struct Damage {
        size_t offset;
        BYTE value;
    };
    // The parts are 2+2+2+5 bytes for the class CTree, three words, 2+2+2+9 for CTreeNode and two
    // words, so the bag begins at offset 46.
    const size_t bagOffset = 11 + 12 + 15 + 8;   // tree class; 4, 1, 3; node class; version, flags
    // The first damage hits the last letter of the magic. The second hits the second byte of the
    // length, turning 36 (0x24) into 0x7F24, or 32548, far more than the stream holds.
    const Damage damages[] = {{bagOffset + 3, 'X'}, {bagOffset + 5, 0x7F}};
    for (const Damage& d : damages) {
        Bytes damaged = whole;
        damaged.vec()[d.offset] = d.value;
        CTree tree;
        tree.SetSilent(1);
        build(tree, "X");
        EXPECT_NE(loaded(tree, damaged), "ok") << d.offset;
        EXPECT_EQ(describe(tree), "X") << d.offset;
    }
}

TEST_F(TreeTest, ArchiveErrorsAreShownUnlessSilentAndAlwaysRaised) {
    Bytes bad;
    treeClass(bad, 1).u32(4).u32(2).u32(0);
    for (int silent : {0, 1}) {
        std::vector<CString> shown;
        // While the scope lives, message boxes go to this function, which records the text and
        // answers at once, so no dialog waits for a user.
        CMessageBoxHookScope hook([&shown](const MESSAGE_BOX_REQUEST& request) {
            shown.push_back(request.text);
            return IDOK;
        });
        CTree tree;
        tree.SetSilent(silent);
        build(tree, "");
        EXPECT_EQ(loaded(tree, bad), "archive 5") << silent;
        // Asserted, because the text is read from shown[0] below.
        ASSERT_EQ(shown.size(), silent ? 0u : 1u);
        if (!silent) {
            EXPECT_FALSE(shown[0].IsEmpty());
        }
    }
}

TEST_F(TreeTest, DeepTreesLoadStoreCopyAndDeleteWithoutRecursion) {
    // Deeper than any recursion over the nodes could go on a thread's stack.
    constexpr int kDepth = 100000;
    Bytes deep;
    treeClass(deep).u32(4).u32(1);
    newClass(deep.u32(3), "CTestLabelNode");
    nodeData(deep, 1).u32(1);
    // Each level refers to the class introduced by the first node. The bottom node gets a 2 for no
    // children, the others a 1.
    for (int level = 2; level <= kDepth; ++level) nodeData(deep.u32(3).u16(0x8002), 1).u32(level < kDepth ? 1 : 2);
    // One end for each of the kDepth child chains and one for the level of the root, hence kDepth
    // + 1 words.
    for (int level = 0; level <= kDepth; ++level) deep.u32(0);

    CTestTree tree;
    tree.SetRoot(new CTestLabelNode("root"));
    ASSERT_EQ(loaded(tree, deep), "ok");
    EXPECT_EQ(CTree::GetChildNbr(tree.GetRoot(), 0), kDepth);
    CTreeNode* bottom = tree.GetFirstNode();
    while (CTree::GetChild(bottom)) bottom = CTree::GetChild(bottom);
    EXPECT_EQ(CTree::GetDepth(bottom), kDepth);

    EXPECT_EQ(stored(tree).vec(), deep.vec());

    struct Counter : TreeTraversalCallback {
        using TreeTraversalCallback::TreeTraversalCallback;
        int VisitNode(CTreeNode*, int) override {
            ++visits;
            return 1;
        }
        int visits = 0;
    } counter(&tree);
    tree.DoTraversal(nullptr, 1, &counter);
    // The 99,999 nodes with a child are visited on the way in and out, the bottom one once:
    // 199,999 visits.
    EXPECT_EQ(counter.visits, 2 * kDepth - 1);

    // The copy becomes a second top-level chain behind the first, which doubles the count.
    ASSERT_NE(tree.CopyNode(tree.GetFirstNode(), nullptr, 1), nullptr);
    EXPECT_EQ(CTree::GetChildNbr(tree.GetRoot(), 0), 2 * kDepth);
    // The first node is still the original chain, so this deletes the source and leaves the copy.
    tree.DeleteNode(tree.GetFirstNode());
    EXPECT_EQ(CTree::GetChildNbr(tree.GetRoot(), 0), kDepth);

    // A failing load deep down takes back everything it linked.
    Bytes cut;
    // Drops the last word, the end of the root's level. The load fails after all 100,000 nodes
    // have been read, the largest amount there can be to take back.
    cut.vec().assign(deep.vec().begin(), deep.vec().end() - 4);
    tree.SetSilent(1);
    EXPECT_EQ(loaded(tree, cut), "archive 3");
    EXPECT_EQ(CTree::GetChildNbr(tree.GetRoot(), 0), kDepth);
}

}  // namespace
