#pragma once
// CTree and CTreeNode: the first-child, right-sibling tree under the scene graph and the
// tree controls. A node links to its first child, its parent and both neighbours and carries
// a flag word and a property bag; the tree owns the root and everything linked below it.
//
// Every walk, copy, deletion and archive pass runs in loops over the links, never by
// recursion, so that a tree of any depth (a loaded one included) cannot exhaust the stack.
#include "platform/core/Object.h"
#include "platform/core/String.h"
#include "platform/core/WinTypes.h"
#include "tools/foundation/CustomData.h"

class CTree;

class CTreeNode : public CObject {
    DECLARE_SERIAL(CTreeNode)
public:
    CTreeNode();
    // Deletes the node alone: its children belong to the tree, which deletes them first.
    ~CTreeNode() override;

    // Storing: uint32 version 2, uint32 flags, the bag archive. Loading takes the schema of
    // the class record just read: 2 and above read the version word (ignored), the flags and
    // the bag; anything below (all ones when a derived class took the schema) the flags only.
    void Serialize(CArchive& ar) override;

    virtual CString GetDisplayName() const;
    // A new node made from this one, not linked; the base makes none (null). Derived nodes
    // decide what a copy and a clone share.
    virtual CTreeNode* Copy() const;
    virtual CTreeNode* Clone() const;
    // Called on the node looked for by NodeExist with each candidate; the base says equal (1).
    virtual int operator==(const CTreeNode& other) const;

    CCustomData& GetCustomData() { return m_data; }
    const CCustomData& GetCustomData() const { return m_data; }
    UINT GetFlags() const { return m_flags; }
    // Sets (on non-zero) or clears the bits; their meaning belongs to the derived classes.
    void SetFlag(UINT bits, int on);

protected:
    // Bag and flags of other; the copy is not linked anywhere.
    CTreeNode(const CTreeNode& other);
    CTreeNode& operator=(const CTreeNode& other);

private:
    friend class CTree;

    CCustomData m_data;
    CTreeNode* m_child = nullptr;
    CTreeNode* m_parent = nullptr;   // null only for the root and for unlinked nodes
    CTreeNode* m_left = nullptr;
    CTreeNode* m_right = nullptr;
    UINT m_flags = 0;
};

// Codes handed to TreeTraversalCallback::VisitNode.
enum TreeVisitCode : int {
    TREE_VISIT_LEAF = 1,     // the node has no children
    TREE_VISIT_LEAVE = 2,    // the walk leaves the node after its children
    TREE_VISIT_ENTER = 3,    // the node has children and the walk enters it
};

// Modes of DoTraversal; any other value walks as TREE_TRAVERSAL_SUBTREE.
enum TreeTraversalMode : int {
    TREE_TRAVERSAL_DEFAULT = 0,    // as TREE_TRAVERSAL_SUBTREE
    TREE_TRAVERSAL_SUBTREE = 1,    // the whole subtree below the start node
    TREE_TRAVERSAL_CHILDREN = 2,   // the start node's children only
    // The whole tree from the node after the start node on, wrapping around from the end of
    // the tree to its first node, ending with the start node itself.
    TREE_TRAVERSAL_CIRCULAR = 3,
};

class TreeTraversalCallback {
public:
    explicit TreeTraversalCallback(CTree* tree) : m_pTree(tree) {}
    virtual ~TreeTraversalCallback() = default;
    // code is a TreeVisitCode; 0 stops the traversal.
    virtual int VisitNode(CTreeNode* node, int code) = 0;

    CTree* m_pTree;
    CTreeNode* m_pFoundNode = nullptr;
};

// Stops at the first node that the looked-for node's operator== finds equal and records it.
class TreeSearchCallback : public TreeTraversalCallback {
public:
    TreeSearchCallback(CTree* tree, const CTreeNode* lookedFor) : TreeTraversalCallback(tree), m_pLookedFor(lookedFor) {}
    int VisitNode(CTreeNode* node, int code) override;

    const CTreeNode* m_pLookedFor;
};

class CTree : public CObject {
    DECLARE_SERIAL(CTree)
public:
    // No root yet: the owner makes one and installs it with SetRoot before anything else.
    CTree();
    // Deletes every node, children before their parent, then the root.
    ~CTree() override;
    CTree(const CTree&) = delete;
    CTree& operator=(const CTree&) = delete;

    // Installs the root; a previous root is deleted with everything below it.
    void SetRoot(CTreeNode* root);
    CTreeNode* GetRoot() const { return m_root; }
    // With silent 0, archive errors of Serialize are shown to the user before they propagate.
    void SetSilent(int silent) { m_silent = silent; }
    int IsEmpty() const { return !m_root || !m_root->m_child; }

    // The links; null for a null node.
    static CTreeNode* GetParent(CTreeNode* node) { return node ? node->m_parent : nullptr; }
    static CTreeNode* GetChild(CTreeNode* node) { return node ? node->m_child : nullptr; }
    static CTreeNode* GetRight(CTreeNode* node) { return node ? node->m_right : nullptr; }
    static CTreeNode* GetLeft(CTreeNode* node) { return node ? node->m_left : nullptr; }
    static const CTreeNode* GetConstParent(const CTreeNode* node) { return node ? node->m_parent : nullptr; }
    static const CTreeNode* GetConstChild(const CTreeNode* node) { return node ? node->m_child : nullptr; }
    static const CTreeNode* GetConstRight(const CTreeNode* node) { return node ? node->m_right : nullptr; }
    static const CTreeNode* GetConstLeft(const CTreeNode* node) { return node ? node->m_left : nullptr; }
    // Number of ancestors: 0 for the root (and for null), 1 for a top-level node.
    static int GetDepth(const CTreeNode* node);

    // Links an unlinked node under parent (null: the root), behind its last child when
    // atEnd is non-zero, else as its new first child.
    void AddChild(CTreeNode* parent, CTreeNode* node, int atEnd);
    // Links an unlinked node as the right neighbour of node (null: the root), under node's
    // parent; node's former right neighbour follows the new node. On the root, which has no
    // neighbours, the new node becomes the root's last child.
    void AddRight(CTreeNode* node, CTreeNode* newNode);

    // First child of from (null: the root).
    CTreeNode* GetFirstNode(CTreeNode* from = nullptr) const;
    // The pre-order successor of current that stays inside the subtree of bound (null: the
    // whole tree); null at the end. GetFirstNode(n) and GetNextNode(..., n) walk n's subtree.
    static CTreeNode* GetNextNode(CTreeNode* current, CTreeNode* bound);
    // Direct children of node when directOnly is non-zero, else all its descendants.
    static int GetChildNbr(const CTreeNode* node, int directOnly);

    // Calls the callback on the nodes of the walk that mode (a TreeTraversalMode) selects
    // from start (null: the root). A circular walk from the root visits the whole tree once.
    void DoTraversal(CTreeNode* start, int mode, TreeTraversalCallback* callback);
    // The first node that lookedFor's operator== finds equal: the root when it is, else the
    // first one DoTraversal from start meets; null when none.
    CTreeNode* NodeExist(int mode, CTreeNode* start, const CTreeNode* lookedFor);

    // Unlinks node and its subtree, which the caller then owns; returns its former left
    // neighbour, else its former parent, else null. The root stays where it is (null).
    CTreeNode* RemoveNode(CTreeNode* node);
    // Unlinks node as RemoveNode does and deletes it with its subtree; returns the same
    // neighbour or parent. On the root it deletes everything below the root, which stays.
    CTreeNode* DeleteNode(CTreeNode* node);
    // Deletes every node below the root; the root stays.
    void DeleteAll();

    // Stores or loads the tree: the CTree class reference, then the root's chain. Loading
    // adds the nodes behind the root's present children; a stream that fails leaves the
    // tree as it was and raises the archive (or bag file) exception.
    void Serialize(CArchive& ar) override;

protected:
    // Unlinks node and makes it the first child of newParent; 0 (nothing done) when
    // newParent is null or lies in node's own subtree.
    int MoveNode(CTreeNode* node, CTreeNode* newParent);
    // Copy of node, with copies of its descendants when withChildren is non-zero, appended
    // as the last child of parent (null: the root); null when node makes no copy.
    CTreeNode* CopyNode(CTreeNode* node, CTreeNode* parent, int withChildren);
    // Appends copies of the chain from first on, with all their descendants, behind the
    // children of newParent (null: the root). Nodes that make no copy are left out with
    // their subtrees.
    void CopyChilds(CTreeNode* first, CTreeNode* newParent);
    // The same with Clone; CloneNode needs both node and parent and returns null otherwise.
    CTreeNode* CloneNode(CTreeNode* node, CTreeNode* parent, int withChildren);
    void CloneChilds(CTreeNode* first, CTreeNode* newParent);
    // Deletes the chain from first on with everything below it, unlinking it first.
    void DeleteChilds(CTreeNode* first);
    // Storing: writes the chain from node on. Loading: reads a chain under node (code 4 of
    // its top level selects node itself).
    void NodeSerialize(CTreeNode* node, CArchive& ar);

private:
    using MakeNode = CTreeNode* (CTreeNode::*)() const;
    CTreeNode* duplicateNode(CTreeNode* node, CTreeNode* parent, int withChildren, MakeNode make);
    void duplicateChain(CTreeNode* first, CTreeNode* newParent, MakeNode make);
    void storeChain(CTreeNode* first, CArchive& ar);
    void loadChain(CTreeNode* given, CArchive& ar);

    static void unlink(CTreeNode* node);
    static CTreeNode* lastChildOf(CTreeNode* parent);
    // Links node under parent behind last (null: as the first child).
    static void linkBehind(CTreeNode* parent, CTreeNode* last, CTreeNode* node);
    // Deletes the chain from first on and all below it, children before their parent. The
    // chain must be cut from its left neighbour or parent already.
    static void deleteChain(CTreeNode* first);
    // Appends copies of the chain from first on, with their descendants, behind the children
    // of target, which must lie outside the copied subtrees.
    static void buildCopies(CTreeNode* first, CTreeNode* target, MakeNode make);

    int m_silent = 0;
    CTreeNode* m_root = nullptr;
};
