// The styles that the repository ships, read by the engine's own reader.
#include <cstring>

#include "common/photo.h"
#include "common/portraits.h"
#include "engine/engine_fixture.h"

namespace quarnel {
namespace {

using ShippedStyleTest = EngineTest;

// EXPECT_EQ is used because ASSERT_EQ would not compile in a function that returns a value, so a
// failed load is recorded and the block still comes back. The file's bytes are gone by then, so
// the models that the block points to must not live in them.
ParamBlock loaded(EngineHandle engine, const std::string& relative) {
  const std::vector<uint8_t> bytes = read_file(project_path(relative));
  ParamBlock block{};
  EXPECT_EQ(
      QNV_LoadParamFromConfig(engine, &block, bytes.data(), static_cast<int32_t>(bytes.size())),
      kOk);
  return block;
}

TEST_F(ShippedStyleTest, TheDefaultStyleCarriesTheBlushTemplateAndEnablesNothing) {
  const ParamBlock block = loaded(engine_, "assets/visage_fx/style.cng");
  ASSERT_NE(block.blush.model, nullptr);
  // The cast relies on the MakeupModel lying at the very start of the record that the pointer
  // names.
  const MakeupModel& model = *reinterpret_cast<const MakeupModel*>(block.blush.model);
  EXPECT_EQ(model.image.format, 0x12u);
  EXPECT_EQ(model.image.width, 128);
  EXPECT_EQ(model.count, 3);
  EXPECT_EQ(model.points[1], (Point{65, 18}));
  // Disable can only come from a record that was read, as a feature without one stays
  // kStatusUndefined.
  EXPECT_EQ(block.blush.status[0], kStatusDisable);
  EXPECT_EQ(block.skin_soften.status[0], kStatusUndefined);
}

TEST_F(ShippedStyleTest, TheFullStyleEnablesEveryFeatureWithItsTemplates) {
  const ParamBlock block = loaded(engine_, "example/styles/full.cng");
  for (const StatusVector* status :
       {&block.deblemish.status, &block.teeth_white.status, &block.eye_liner.status,
        &block.eye_lower_liner.status, &block.eye_lash.status, &block.eye_shadow.status,
        &block.blush.status, &block.lipstick.status, &block.lip_tattoos.status,
        &block.slender_face.status}) {
    // A record sets the status for all faces, so a high index shows that more than entry 0 was
    // filled.
    EXPECT_EQ((*status)[31], kStatusEnable);
  }
  EXPECT_EQ(block.teeth_white.level, 40);
  EXPECT_NE(block.eye_liner.upper_model, nullptr);
  EXPECT_NE(block.eye_lower_liner.lower_model, nullptr);
  EXPECT_NE(block.eye_lash.upper_model, nullptr);
  EXPECT_NE(block.eye_lower_lash.lower_model, nullptr);
  EXPECT_NE(block.eye_shadow.model, nullptr);
  EXPECT_EQ(block.eye_shadow.colour_count, 2);
  EXPECT_NE(block.lip_tattoos.model, nullptr);
  EXPECT_EQ(block.lipstick.colour, 0x4F3FC0u);
  EXPECT_EQ(block.lipstick.gloss_level, 40);
}

}  // namespace
}  // namespace quarnel
