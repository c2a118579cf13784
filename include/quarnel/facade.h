// The facade: the two classes that stand between the host bridge and the integrated engine.
//
// CVelisto owns an engine context, a parameter block of the facade's own settings and a face list.
// It turns the engine's calls into a short sequence: FaceDetect finds and prepares the faces,
// the setters edit the settings, and Process merges them into the engine and runs one pass in
// place. CVelistoEx is the outer object the bridge holds; every call forwards to its CVelisto
// after checking that one exists. Neither takes a lock: callers serialise all calls.
//
// Results: 0, 2 invalid parameter, 4 out of memory, 5 not initialised, or the engine's code passed
// through. Everything logs to the system log at error priority under the tag "Quarnel".
#pragma once

#include "quarnel/engine.h"

// What the facade is set up for: still photos, or video frames.
enum DataType : int32_t {};
// A feature that FeatureIsSupported is asked about. Values 14 and up are none.
enum Feature : int32_t {};

namespace quarnel {

inline constexpr DataType kDataTypeVideo{0};
inline constexpr DataType kDataTypeStill{1};

inline constexpr Feature kFeatureSkinSoften{0};
inline constexpr Feature kFeatureSkinBright{1};
inline constexpr Feature kFeatureSlenderFace{2};
inline constexpr Feature kFeatureBlush{3};
inline constexpr Feature kFeatureEyeEnlargement{4};
inline constexpr Feature kFeatureEyeColour{5};
inline constexpr Feature kFeatureEyeShadow{6};
inline constexpr Feature kFeatureEyeLiner{7};
inline constexpr Feature kFeatureEyeLash{8};
inline constexpr Feature kFeatureCatchLight{9};
inline constexpr Feature kFeatureLipstick{10};
inline constexpr Feature kFeatureSuntan{11};
inline constexpr Feature kFeatureNoseHighlight{12};
inline constexpr Feature kFeatureSkinTone{13};
inline constexpr int32_t kFeatureCount = 14;

}  // namespace quarnel

class CVelisto {
 public:
  CVelisto() = default;
  CVelisto(const CVelisto&) = delete;
  CVelisto& operator=(const CVelisto&) = delete;
  virtual ~CVelisto();

  // Allocates the parameter block and creates the engine. A second call while initialised only
  // logs. On failure everything is released again. 0, 4, or QNV_Create's code.
  int32_t Init(DataType type);
  // InitEngine creates the engine context alone (0 or QNV_Create's code) and UninitEngine
  // releases it; the settings and the face list stay.
  int32_t InitEngine();
  void UninitEngine();
  // Releases the engine, the parameter block and the face list.
  void Uninit();

  // Zeroes the settings and reads a style file into them; the buffer stays the caller's and is not
  // kept. 0, 5 before Init, 2 for no data, or QNV_LoadParamFromConfig's code.
  int32_t LoadStyle(const uint8_t* buffer, int32_t size);

  // Detects (or, with `input`, takes at most 32 given) faces, prepares them, and hands out the
  // facade's face list, which stays the facade's until the next FaceDetect or Uninit. 0, 5 before
  // Init, 2 for a given face count outside 0..32, 4, or the engine's code.
  int32_t FaceDetect(const quarnel::Offscreen* image, const quarnel::FaceList* input, int32_t scale,
                     int32_t max_faces, quarnel::FaceList** out);
  int32_t FaceDetect(const quarnel::Offscreen* image, int32_t scale, int32_t max_faces,
                     quarnel::FaceList** out);
  // Copies the count, rectangles, rolls and confidences; the landmark word stays. 0, 5, 2.
  int32_t GetFaces(const quarnel::FaceList* faces, quarnel::FaceList* output);
  // Runs one pass over all faces (a negative face index) or one of several, from `source` into
  // `destination`, which may be the same image. 0, 5 before Init, 2 for a null argument or a face
  // index past the list, or the engine's code.
  int32_t Process(const quarnel::FaceList* faces, const quarnel::Offscreen* source,
                  const quarnel::Offscreen* destination, int32_t face_index);
  // 1 when the style supplied what the feature needs, or the feature needs nothing; else 0.
  int32_t FeatureIsSupported(Feature feature);
  // The engine is single-threaded at this level: 0 when initialised, 5 otherwise.
  int32_t EnableMultiThread(int32_t on);

  // Levels are clamped to 0..100; a positive level enables the feature for every face, any other
  // disables it. Colours are 0x00BBGGRR, stored as given.
  void SetSkinSoftenLevel(int32_t level);
  void SetSkinBrightLevel(int32_t level);
  void SetSkinRuddyLevel(int32_t level);
  void SetSuntanLevel(int32_t level);
  void SetSuntanColor(uint32_t colour);
  void SetEyeColorLevel(int32_t level);
  void SetEyeColorColor(uint32_t colour);
  void SetCatchLightLevel(int32_t level);
  void SetEyeLinerLevel(int32_t level);
  void SetEyeLinerColor(uint32_t colour);
  void SetEyeLashLevel(int32_t level);
  void SetEyeLashColor(uint32_t colour);
  void SetLipstickLevel(int32_t level);
  void SetLipstickColor(uint32_t colour);
  void SetNoseHighlightLevel(int32_t level);
  void SetEyeEnlargmentLevel(int32_t level);
  void SetSlenderFaceLevel(int32_t level);
  void SetSkinToneInfo(const quarnel::SkinToneInfo* info);
  void SetEyeShadowInfo(const quarnel::EyeShadowInfo* info);
  void SetBlushInfo(const quarnel::BlushInfo* info);

  // A level reads 0 unless face 0 has the feature enabled. The three Info getters fill the
  // caller's record: 0, 5 before Init, 2 for a null record.
  int32_t GetSkinSoftenLevel();
  int32_t GetSkinBrightLevel();
  int32_t GetSkinRuddyLevel();
  int32_t GetSuntanLevel();
  uint32_t GetSuntanColor();
  int32_t GetEyeColorLevel();
  uint32_t GetEyeColorColor();
  int32_t GetCatchLightLevel();
  int32_t GetEyeLinerLevel();
  uint32_t GetEyeLinerColor();
  int32_t GetEyeLashLevel();
  uint32_t GetEyeLashColor();
  int32_t GetLipstickLevel();
  uint32_t GetLipstickColor();
  int32_t GetNoseHighlightLevel();
  int32_t GetEyeEnlargmentLevel();
  int32_t GetSlenderFaceLevel();
  int32_t GetSkinToneInfo(quarnel::SkinToneInfo* info);
  int32_t GetEyeShadowInfo(quarnel::EyeShadowInfo* info);
  int32_t GetBlushInfo(quarnel::BlushInfo* info);

 private:
  int32_t m_bInit = 0;
  DataType m_eDataType{};
  uint32_t m_eModel = 0;
  quarnel::EngineHandle m_hEngine = nullptr;
  quarnel::ParamBlock* m_pParam = nullptr;
  quarnel::FaceList* m_pFaces = nullptr;
};

class CVelistoEx {
 public:
  CVelistoEx() = default;
  CVelistoEx(const CVelistoEx&) = delete;
  CVelistoEx& operator=(const CVelistoEx&) = delete;
  virtual ~CVelistoEx();

  // Until Init has made the inner object, the calls that return a code give 5, a level reads 0 and
  // a setter does nothing; otherwise they are CVelisto's.

  // Creates the inner object, or releases and re-creates its engine. 0, 4, or CVelisto::Init's.
  int32_t Init(DataType type);
  int32_t LoadStyle(const uint8_t* buffer, int32_t size);
  // Detects and prepares the faces of `image` (at most `max_faces`, or the given `input` faces)
  // and copies them to `output` when given. 0 or CVelisto::FaceDetect's code.
  int32_t Preprocess(const quarnel::Offscreen* image, int32_t max_faces,
                     const quarnel::FaceList* input, quarnel::FaceList* output);
  // One pass over every face of the last Preprocess.
  int32_t Process(const quarnel::Offscreen* source, const quarnel::Offscreen* destination);
  // Drops the inner object with its engine.
  void Uninit();

  int32_t GetSkinToneInfo(quarnel::SkinToneInfo* info);
  int32_t GetBlushInfo(quarnel::BlushInfo* info);
  void SetSkinToneInfo(const quarnel::SkinToneInfo* info);
  int32_t GetSlenderFaceLevel();
  int32_t GetEyeEnlargmentLevel();
  int32_t GetSkinRuddyLevel();
  int32_t GetSkinBrightLevel();
  int32_t GetSkinSoftenLevel();
  void SetSlenderFaceLevel(int32_t level);
  void SetEyeEnlargmentLevel(int32_t level);
  void SetBlushInfo(const quarnel::BlushInfo* info);
  void SetSkinRuddyLevel(int32_t level);
  void SetSkinBrightLevel(int32_t level);
  void SetSkinSoftenLevel(int32_t level);

 private:
  CVelisto* m_pEngine = nullptr;
  quarnel::FaceList* m_pFaces = nullptr;
};

extern "C" {

// Sends the engine's messages and step times to the system log (on non-zero), or stops them.
void QVL_ShowLog(int32_t on);
// Draws every face's landmarks and rectangle onto each processed image (on non-zero).
void QVL_ShowFeaturePoint(int32_t on);
// The engine's print hook: one text, logged as it is.
void printf_android_log(const char* text);

}  // extern "C"
