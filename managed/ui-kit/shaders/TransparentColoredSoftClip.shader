Shader "UIKit/Transparent Colored (SoftClip)" {
  Properties { _MainTex ("Base (RGB), Alpha (A)", 2D) = "white" {} _ClipSharpness ("Clip edge sharpness", Vector) = (1000, 1000, 0, 0) }
  SubShader {
    Tags { "Queue"="Transparent" "IgnoreProjector"="True" "RenderType"="Transparent" }
    Pass {
      Cull Off Lighting Off ZWrite Off Fog { Mode Off } Blend SrcAlpha OneMinusSrcAlpha
      Program "vp" { SubProgram "gles " { "!!GLES
varying vec2 uv;
varying vec2 clipPos;
varying lowp vec4 tint;
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec4 _glesColor;
attribute vec4 _glesMultiTexCoord0;
uniform mat4 glstate_matrix_mvp;
uniform vec4 _MainTex_ST;
void main() {
  gl_Position = glstate_matrix_mvp * _glesVertex;
  uv = _glesMultiTexCoord0.xy;
  tint = _glesColor;
  clipPos = _glesVertex.xy * _MainTex_ST.xy + _MainTex_ST.zw;
}
#endif
#ifdef FRAGMENT
uniform sampler2D _MainTex;
uniform vec4 _ClipSharpness;
void main() {
  vec4 c = texture2D(_MainTex, uv) * tint;
  vec2 fade = (vec2(1.0) - abs(clipPos)) * _ClipSharpness.xy;
  c.a *= clamp(min(fade.x, fade.y), 0.0, 1.0);
  gl_FragColor = c;
}
#endif
" } }
    }
  }
}
