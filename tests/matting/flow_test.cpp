/*
 * Checks the max-flow solver by working out the same answer a second way. The first test draws
 * small random graphs, solves each through the library, then prices every possible cut and
 * compares both the flow and the cut read back from the node flags. The second uses fixed graphs
 * for the terminal arithmetic, the arc limit, the empty graph and the refusals. Both end by asking
 * the pool whether its memory has come back.
 */
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "matting/face_matting.h"
#include "support/test_pool.h"

namespace quarnel {
namespace {

// `forward` is the capacity in the direction `from` to `to`, `backward` the opposite one, so an
// Edge needs two arcs in the solver.
struct Edge {
  int32_t from, to, forward, backward;
};

struct Graph {
  int32_t nodes;
  std::vector<int32_t> source, sink;
  std::vector<Edge> edges;
};

// The cost of the cut that puts the nodes of `sink_side` (a bit set) on the sink side.
int64_t cut_cost(const Graph& g, uint32_t sink_side) {
  int64_t cost = 0;
  // A node on the sink side has its source link cut and pays source[i]; a node on the source side
  // pays sink[i].
  for (int32_t i = 0; i < g.nodes; ++i) cost += (sink_side >> i & 1) ? g.source[i] : g.sink[i];
  for (const Edge& e : g.edges) {
    const bool a = sink_side >> e.from & 1, b = sink_side >> e.to & 1;
    if (!a && b) cost += e.forward;
    if (a && !b) cost += e.backward;
  }
  return cost;
}

Graph random_graph(std::mt19937& random) {
  Graph g;
  // At most 10 nodes, so the brute force prices no more than 1024 cuts per graph.
  g.nodes = std::uniform_int_distribution<int32_t>(1, 10)(random);
  std::uniform_int_distribution<int32_t> capacity(0, 40);
  for (int32_t i = 0; i < g.nodes; ++i) {
    g.source.push_back(random() % 3 ? capacity(random) : 0);
    g.sink.push_back(random() % 3 ? capacity(random) : 0);
  }
  const int32_t edges = std::uniform_int_distribution<int32_t>(0, 3 * g.nodes)(random);
  for (int32_t k = 0; k < edges && g.nodes > 1; ++k) {
    const int32_t a = random() % g.nodes, b = random() % g.nodes;
    // Self-loops are dropped, so a graph may get fewer edges than were drawn; parallel edges stay.
    if (a != b) g.edges.push_back({a, b, capacity(random), capacity(random)});
  }
  return g;
}

TEST(MattingFlow, MaximumFlowIsTheMinimumCutFoundByBruteForce) {
  std::mt19937 random(20261228);
  TestPool pool(1 << 20);
  for (int trial = 0; trial < 400; ++trial) {
    const Graph g = random_graph(random);
    FlowGraph flow;
    ASSERT_EQ(qfvideomskd_Alloc_Fgraph(pool.handle(), &flow, g.nodes,
                                       2 * static_cast<int32_t>(g.edges.size())),
              kOk);
    for (int32_t i = 0; i < g.nodes; ++i) ASSERT_EQ(qfvideomskd_Add_Node(&flow), i);
    EXPECT_EQ(qfvideomskd_Add_Node(&flow), -1);
    for (int32_t i = 0; i < g.nodes; ++i) {
      qfvideomskd_Set_t_Weight(&flow, i, g.source[i] << 16, g.sink[i] << 16);
    }
    for (const Edge& e : g.edges) {
      qfvideomskd_Add_Edge(&flow, e.from, e.to, e.forward << 16, e.backward << 16);
    }
    ASSERT_EQ(qfvideomskd_MaxFlow(pool.handle(), &flow), kOk);
    int64_t best = INT64_MAX;
    for (uint32_t side = 0; side < (1u << g.nodes); ++side)
      best = std::min(best, cut_cost(g, side));
    uint32_t found = 0;
    for (int32_t i = 0; i < g.nodes; ++i)
      found |= static_cast<uint32_t>(flow.nodes[i].flags & 1) << i;
    EXPECT_EQ(flow.flow, best << 16) << "trial " << trial;
    // Several cuts can share the lowest cost, so the flagged one is judged by its price, not
    // against one particular set of nodes.
    EXPECT_EQ(cut_cost(g, found), best) << "trial " << trial;
    qfvideomskd_Free_Fgraph(pool.handle(), &flow);
  }
  EXPECT_TRUE(pool.is_all_free());
}

TEST(MattingFlow, TerminalsAloneDecideAndLimitsHold) {
  TestPool pool(1 << 16);
  FlowGraph flow;
  ASSERT_EQ(qfvideomskd_Alloc_Fgraph(pool.handle(), &flow, 3, 4), kOk);
  for (int i = 0; i < 3; ++i) qfvideomskd_Add_Node(&flow);
  // Both capacities of one node: the smaller goes into the flow, the larger decides its side.
  qfvideomskd_Set_t_Weight(&flow, 0, 5 << 16, 9 << 16);
  qfvideomskd_Set_t_Weight(&flow, 1, 7 << 16, 7 << 16);
  // min(5, 9) + min(7, 7) = 12, and node 0 keeps the difference 5 - 9 = -4.
  EXPECT_EQ(flow.flow, int64_t{12} << 16);
  EXPECT_EQ(flow.nodes[0].terminal, -4 << 16);
  qfvideomskd_Add_Edge(&flow, 2, 0, 1, 1);
  qfvideomskd_Add_Edge(&flow, 0, 2, 1, 1);
  qfvideomskd_Add_Edge(&flow, 0, 1, 1, 1);  // No room: nothing is added.
  EXPECT_EQ(flow.arc_count, 4);
  EXPECT_EQ(flow.nodes[2].first_arc, 3);  // Newest first.
  ASSERT_EQ(qfvideomskd_MaxFlow(pool.handle(), &flow), kOk);
  EXPECT_EQ(flow.nodes[0].flags & 1, 1);
  EXPECT_EQ(flow.nodes[2].flags & 1, 1);  // Reached from the sink's tree.
  EXPECT_EQ(flow.nodes[1].flags & 1, 0);  // Free with equal capacities: the source side.
  qfvideomskd_Free_Fgraph(pool.handle(), &flow);

  ASSERT_EQ(qfvideomskd_Alloc_Fgraph(pool.handle(), &flow, 0, 0), kOk);
  EXPECT_EQ(qfvideomskd_MaxFlow(pool.handle(), &flow), kOk);
  qfvideomskd_Free_Fgraph(pool.handle(), &flow);
  FlowGraph large{};
  // The graph holds no nodes, so it is the room alone that breaks the limit.
  large.node_room = kFlowMaxNodes + 2;
  EXPECT_EQ(qfvideomskd_MaxFlow(nullptr, &large), kSkinExtractGraphTooLarge);
  EXPECT_EQ(qfvideomskd_MaxFlow(nullptr, nullptr), kSkinExtractNull);
  EXPECT_EQ(qfvideomskd_Alloc_Fgraph(nullptr, nullptr, 1, 1), kSkinExtractNull);
  TestPool tiny(256);
  // A failed allocation must hand back whatever it had taken, as nothing is freed after it here.
  EXPECT_EQ(qfvideomskd_Alloc_Fgraph(tiny.handle(), &flow, 100, 400), kErrOutOfMemory);
  EXPECT_TRUE(tiny.is_all_free());
  EXPECT_TRUE(pool.is_all_free());
}

}  // namespace
}  // namespace quarnel
