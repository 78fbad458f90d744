Shader "Movie/Mask" {
  Properties { _MainTex ("Base", 2D) = "white" {} }
  SubShader {
    Tags { "Queue"="Transparent" "IgnoreProjector"="True" "RenderType"="Transparent" }
    Cull Off Lighting Off ZWrite On Fog { Mode Off } ColorMask 0 AlphaTest Greater 0.5
    BindChannels { Bind "Vertex", vertex Bind "TexCoord", texcoord }
    Pass {
      SetTexture [_MainTex] { combine texture }
    }
  }
}
