#pragma once
// A shader of one GLSL program pass for the ES 2.0 device: it samples _MainTex with the first
// texture coordinates and scales the texel by _Color and _Scale.

inline constexpr char kTexturedProgramShaderText[] = R"(Shader "Test/Program" {
	Properties { _Color ("Color", Color) = (1, 1, 1, 1) _MainTex ("Base", 2D) = "white" {} }
	SubShader { Pass { Cull Off
		Program "vp" { SubProgram "gles " { "!!GLES
varying vec2 uv;
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec4 _glesMultiTexCoord0;
uniform mat4 glstate_matrix_mvp;
void main() { gl_Position = glstate_matrix_mvp * _glesVertex; uv = _glesMultiTexCoord0.xy; }
#endif
#ifdef FRAGMENT
uniform sampler2D _MainTex;
uniform vec4 _Color;
uniform float _Scale;
void main() { gl_FragColor = texture2D(_MainTex, uv) * _Color * _Scale; }
#endif
" } }
	} }
})";
